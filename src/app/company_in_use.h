#pragma once

#include "frame/modal_base_form.h"
#include "settings/file_locks.h"

#include <QString>

class QListWidget;

namespace qm {

class TCompanyListItem;
class TCompanyListManager;

// What the user may do when the company asked for, and every other one, is
// open on another workstation: wait until it is closed there, choose another
// company, or quit. Nothing is written meanwhile.
enum class CompanyInUseChoice { Wait, ChooseAnother, Quit };
CompanyInUseChoice AskCompanyInUse(const QString& text);

// "Choose a Company": every listed company by name, those open on another
// workstation marked so; OK ("&Open") gives the company chosen.
class TChooseCompanyForm : public TModalBaseForm
{
    Q_OBJECT
public:
    TChooseCompanyForm(const TCompanyListManager& companies, const QString& selectedKey, QWidget* parent = nullptr);

    QListWidget* cxCompanies() const { return cxCompanies_; }
    // Selects the company with that key.
    void Select(const QString& key);
    QString ChosenKey() const;

protected:
    void OkClicked() override;

private:
    QListWidget* cxCompanies_ = nullptr;
};

// The key of the company chosen; empty when the chooser was cancelled.
QString ChooseCompany(const TCompanyListManager& companies, const QString& selectedKey);

// Waits, behind the lock wait dialog and no longer than the lock settings
// allow, until no other workstation has the company open; the dialog says so
// at once and its "Cancel" stops the wait. Taken when the company is free now.
LockWaitResult WaitForCompany(const TCompanyListItem& item);

// The wait dialog's text while the company is open on another workstation.
QString WaitingForCompanyText(const QString& companyName);

} // namespace qm
