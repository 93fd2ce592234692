#pragma once

#include "frame/input_box.h"
#include "frame/modal_base_form.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <exception>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QListWidget;
class QMenu;

namespace qm {

class TCompanyListItem;
class TCompanyListManager;
class TDirManager;
class TdmCommon;
class TMainForm;
class TTollisSystem;

// The entries of the Manage Companies sub-menu: every listed company, by
// name without regard to case, with its key.
struct CompanyMenuEntry
{
    QString key;
    QString caption; // the name with every "&" doubled
    bool ticked;     // the company this user has open
    bool enabled;    // no other workstation has it open
};
QList<CompanyMenuEntry> CompanyMenuEntries(const TCompanyListManager& companies);

// "Add a New Company": the name of the new company, its country (which
// gives it its tax categories and payment terms, as the first company's
// set-up does; preset to the installation's) and whether to switch to it at
// once.
class TAddCompanyForm : public TInputBox
{
    Q_OBJECT
public:
    TAddCompanyForm(const TCompanyListManager& companies, QWidget* parent = nullptr);

    QCheckBox* cxSwitch() const { return cxSwitch_; }
    QComboBox* cbCountry() const { return cbCountry_; }
    // 0 Australia, 1 New Zealand, 2 United Kingdom.
    int Country() const;
    // The OK ("&Add") button: refuses an empty name and a name in use.
    void clickAdd();

private:
    const TCompanyListManager& companies_;
    QCheckBox* cxSwitch_ = nullptr;
    QComboBox* cbCountry_ = nullptr;
};

class CompanyAdministration;

// "Delete a Company": a ticked list of the companies; OK deletes them.
class TDeleteCompanyForm : public TModalBaseForm
{
    Q_OBJECT
public:
    TDeleteCompanyForm(CompanyAdministration& admin, QWidget* parent = nullptr);

    QListWidget* cxCompanies() const { return cxCompanies_; }
    // Ticks the entry of the company with that key.
    void Tick(const QString& key, bool ticked = true);
    // What went wrong in the deletion, passed on by the caller.
    std::exception_ptr Failure() const { return failure_; }

protected:
    void OkClicked() override;

private:
    CompanyAdministration& admin_;
    QListWidget* cxCompanies_ = nullptr;
    std::exception_ptr failure_;
};

// Managing companies from the main window: switching through the Manage
// Companies sub-menu, adding, deleting, the company details and the session
// date. What it needs from the main window comes as hooks, so that it can be
// driven without one.
class CompanyAdministration : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // True when no entry screen holds unsaved work or the user leaves it.
        std::function<bool()> askLeaveUnsaved;
        // Saves the open company now (the main window's SaveData).
        std::function<void()> saveData;
        // Tells the user why the program cannot go on without a company and
        // ends it with no final save. Without it the failure is passed on.
        std::function<void(const QString&)> endProgram;
    };

    // mainWindow receives the posted WM_SAVE_DATA and WM_COMPANY_RELOADED
    // and is the dialogs' parent; common (may be null) shows the session date.
    CompanyAdministration(TTollisSystem& system, TCompanyListManager& companies, TDirManager& dirs,
                          QObject* mainWindow, TdmCommon* common, Hooks hooks, QObject* parent = nullptr);

    TTollisSystem& System() const { return system_; }
    TCompanyListManager& Companies() const { return companies_; }

    // Rebuilds the sub-menu: one entry per company, each carrying its key,
    // then a separator and the add and delete actions (when given).
    void FillManageCompanies(QMenu* menu, QAction* addAction = nullptr, QAction* deleteAction = nullptr);
    // The switch of a sub-menu entry: the key it carries.
    // Switching, adding and deleting end with the status bar cleared. When
    // one of them leaves no company open (the company details of a new one
    // not given, no company that can be opened) the program ends through
    // the endProgram hook.
    void SwitchToCompany(const QString& key);

    void AddCompany();
    // The delete dialog, modal.
    void DeleteCompanies();
    bool EditDetails(const QString& presetName);
    bool EnterSessionDate();

    // The deletion itself, for the delete dialog's OK: every company of the
    // list goes with its folder (its backups are kept, and the user is told
    // where); when the open company was among them the first available
    // company is opened, or a new one added.
    void DeleteListed(const QStringList& keys);
    // The key of the first company that no one has open; empty when none.
    QString FirstAvailable() const;

private:
    void afterLoad();
    void setCurrentToLoaded();
    void addCompany();
    void addCompanyWithoutSwitch(const QString& name, int country);
    void addCompanyAndSwitch(const QString& name, int country);
    // Runs a company change; see SwitchToCompany.
    void companyChange(const std::function<void()>& change);
    bool companyOpen() const;

    TTollisSystem& system_;
    TCompanyListManager& companies_;
    TDirManager& dirs_;
    QObject* mainWindow_;
    TdmCommon* common_;
    Hooks hooks_;
};

// Puts company administration into the main window: the company details,
// add and delete actions, the Manage Companies sub-menu, the session-date
// dialog of the common module, and the details dialog that opening a new
// company asks for.
CompanyAdministration* InstallCompanyAdministration(TMainForm& window, TdmCommon& common, TTollisSystem& system,
                                                    TCompanyListManager& companies, TDirManager& dirs);

} // namespace qm
