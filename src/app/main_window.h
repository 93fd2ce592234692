#pragma once

#include "frame/messages.h"
#include "frame/shared_dialogs.h"
#include "platform/service.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

namespace qm {

class BusyGate;
class CompanyAccess;
class ScreenRegistry;
class StatusProgress;
class TChildPages;
class TdmCommon;
class TFrameHost;
class TRzChildForm;

// The main window: hosts the child screens on pages without tabs, starts
// every top-level task from its tool bar and menus, shows the screen a posted
// message asks for, and saves the company whenever WM_SAVE_DATA arrives.
//
// An action whose screen, dialog or launcher is not part of the program yet
// stays out of the tool bar and the menus; whoever builds it registers it
// (RegisterAction, RegisterImport, SetManageCompaniesMenu) and the action
// appears in its place.
// What a failed final save would lose, named by when the company in memory
// last matched its file (storedAt, by a save or by the open; invalid when
// unknown): "the changes made since the last save at 09:41", with the day
// when that was not today.
QString UnsavedSinceText(const QDateTime& storedAt, bool bySave, const QDateTime& now);

// The question after a failed final save: the failure, what would be lost,
// and "&Retry" (mrYes), "&Quit Without Saving" (mrNo) and "Cancel" (mrCancel,
// also Escape).
MessageRequest QuitWithoutSavingRequest(const QString& failure, const QString& lost);

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // Every screen of the registry gets its page at once; the customer
    // screen is built with it, every other screen when its page is first
    // shown. The window becomes the system object's host.
    TMainForm(CompanyAccess& company, TdmCommon& common, BusyGate& gate, const ScreenRegistry& screens,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    // Called once, on the first show (start-up's company opening).
    void SetFirstShowHandler(std::function<void()> handler) { firstShow_ = std::move(handler); }
    void setVisible(bool visible) override;

    // Navigation.
    void ShowChildForm(const QString& name);
    void ShowChildFormMsg(const QString& name, int number, quint32 wParam = 0, RecordRef record = {});
    bool FormHasUnsavedData(const QString& name) const;
    TChildPages* pcMain() const { return pcMain_; }

    // The save of WM_SAVE_DATA: the company data file with its backup
    // rotation, never in the middle of another operation.
    void SaveData();
    void PostSaveData();

    void UpdateTaxCaptions();
    void UpdateChartMenu();
    void RestoreApplication();
    // True when no entry screen holds unsaved work or the user chose to leave it.
    bool AskLeaveUnsaved();
    // The save at the end. When it fails the user may try it again, end
    // without it (true) or keep the program open (false).
    bool SaveBeforeQuit();

    bool SaveOnClose() const { return saveOnClose_; }
    void SetSaveOnClose(bool on) { saveOnClose_ = on; }
    bool GetEnterConfirms() const { return enterConfirms_; }
    void SetEnterConfirms(bool on) { enterConfirms_ = on; }

    // Ends the event loop once the current work is done.
    void RequestTerminate();

    // The actions by name ("acInvoices", "TBXCustomers", "tiAgedReport"...)
    // and the four drop-down menus ("pmSetup", "pmHelp", "pmMoreOptions",
    // "pmReports").
    QAction* Action(const QString& name) const;
    QMenu* Menu(const QString& name) const;
    QToolButton* MenuButton(const QString& name) const;
    QToolBar* tbMenu() const { return tbMenu_; }
    StatusProgress* Status() const { return status_.get(); }
    TFrameHost& Host() const;

    // Puts a task into its place in the tool bar or menus. The main window
    // keeps its own share: after acCompanyDetails the chart items follow the
    // company; after a successful customer or item import (RegisterImport
    // types 0 and 1) the list's change is broadcast and the company saved.
    void RegisterAction(const QString& name, std::function<void()> handler);
    // type 0 customers, 1 items, 2 chart entries; the import tells whether
    // anything was imported.
    void RegisterImport(int type, std::function<bool()> import);
    // "&Manage Companies" of the Set-up menu, filled on every popup.
    void SetManageCompaniesMenu(std::function<void(QMenu*)> fill);
    // Whether the action has a task behind it (and so is shown).
    bool IsAvailable(const QString& name) const;

    // The drop-down button that Alt with the key opens: E Reports, O More
    // Options, U Set-up, H Help; null for any other key.
    QToolButton* AltMenuButton(int key) const;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    class MainHost;

    QAction* makeAction(const QString& name, const QString& caption);
    QToolButton* makeMenuButton(const QString& name, const QString& caption, QMenu* menu);
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void createScreens();
    void updateAvailability();
    void setNavigationEnabled(bool on);
    void navigate(const QString& entryName, const QString& listName);
    bool handleMessage(ProgramMessage& m);
    void saveNow();
    void tiCrashClick();
    void tiInvalidDBClick();
    void restorePosition();
    void storePosition();

    CompanyAccess& company_;
    TdmCommon& common_;
    BusyGate& gate_;
    std::unique_ptr<MainHost> host_;
    std::unique_ptr<ServiceInstall<RecordResolver>> resolverInstall_;
    std::unique_ptr<StatusProgress> status_;
    QWidget* panel1_ = nullptr;
    QToolBar* tbMenu_ = nullptr;
    TChildPages* pcMain_ = nullptr;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    QHash<QString, QToolButton*> menuButtons_;
    QHash<QString, std::function<void()>> handlers_;
    QAction* manageCompanies_ = nullptr;
    std::function<void(QMenu*)> fillManageCompanies_;
    QAction* crashAction_ = nullptr;
    QAction* invalidDbAction_ = nullptr;
    std::function<void()> firstShow_;
    bool shown_ = false;
    bool saveOnClose_ = true;
    bool enterConfirms_ = false;
};

} // namespace qm
