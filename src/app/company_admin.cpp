#include "app/company_admin.h"

#include "frame/common_data.h"
#include "app/company_details_form.h"
#include "frame/frame_host.h"
#include "frame/help.h"
#include "app/main_window.h"
#include "frame/messages.h"
#include "frame/msg_as_hint.h"
#include "app/session_date.h"
#include "frame/shared_dialogs.h"
#include "platform/service.h"
#include "settings/company_list.h"
#include "settings/debug_trace.h"
#include "settings/dir_manager.h"
#include "settings/environment.h"
#include "settings/file_locks.h"
#include "settings/ini_file_settings.h"
#include "core/exception.h"
#include "core/text_helpers.h"
#include "store/company_open.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace qm {

namespace {

constexpr int helpContextAddCompany = 14;
constexpr int helpContextDeleteCompany = 65;
constexpr int keyRole = Qt::UserRole;

QString currentUserName()
{
    return hasService<TApplicationInfo>() ? GetApplicationInfo().UserName : GetWindowsUserName();
}

QString notSetUpText(const TDirManager& dirs)
{
    return dirs.GetProductName() + QStringLiteral(" will not run as a company has not been setup.");
}

// Listed companies by name, without regard to case; equal names keep the
// list's order.
QList<const TCompanyListItem*> companiesByName(const TCompanyListManager& companies)
{
    QList<const TCompanyListItem*> items;
    for (const auto& item : companies.List())
        if (item->Exists)
            items << item.get();
    std::stable_sort(items.begin(), items.end(), [](const TCompanyListItem* a, const TCompanyListItem* b) {
        return a->CompanyName.compare(b->CompanyName, Qt::CaseInsensitive) < 0;
    });
    return items;
}

// Holds the company-list lock for one operation unless it is held already.
class ListHold
{
public:
    explicit ListHold(TCompanyListManager& companies) : companies_(companies), took_(!companies.Locked())
    {
        companies_.SetLocked(true);
    }
    ~ListHold()
    {
        if (!took_)
            return;
        try {
            companies_.SetLocked(false);
        } catch (const std::exception& e) {
            DebugMsg(QString::fromLocal8Bit(e.what()));
        }
    }
    ListHold(const ListHold&) = delete;
    ListHold& operator=(const ListHold&) = delete;

private:
    TCompanyListManager& companies_;
    bool took_;
};

// True when a company of that name is in the data root now, whoever added
// it: the list only knows what this workstation last read.
bool nameInDataRoot(TCompanyListManager& companies, const QString& name)
{
    QList<CompanyScanEntry> entries;
    if (!companies.ScanCompanyFolders(entries))
        return false;
    const QString wanted = name.trimmed();
    return std::any_of(entries.cbegin(), entries.cend(), [&](const CompanyScanEntry& entry) {
        return entry.companyName.trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace


QList<CompanyMenuEntry> CompanyMenuEntries(const TCompanyListManager& companies)
{
    const QString user = currentUserName();
    QList<CompanyMenuEntry> entries;
    for (const TCompanyListItem* item : companiesByName(companies))
        entries.append({item->GUID, DoubleAmpersands(item->CompanyName), !item->OpenedBy.isEmpty() && item->OpenedBy == user,
                        !item->IsOpenElsewhere()});
    return entries;
}

// ---------------------------------------------------------------------------
// Adding

TAddCompanyForm::TAddCompanyForm(const TCompanyListManager& companies, QWidget* parent)
    : TInputBox(parent), companies_(companies)
{
    setObjectName(QStringLiteral("AddCompanyForm"));
    setWindowTitle(QStringLiteral("Add a New Company"));
    SetHelpContext(this, helpContextAddCompany);
    promptLabel()->setText(QStringLiteral("Enter the name of the new company"));
    edit()->setMaxLength(60);
    okButton()->setText(QStringLiteral("&Add"));
    // The input box's own OK judges e-mail addresses; this one judges names.
    disconnect(okButton(), &QPushButton::clicked, nullptr, nullptr);
    connect(okButton(), &QPushButton::clicked, this, [this] { clickAdd(); });

    cbCountry_ = new QComboBox(this);
    cbCountry_->setObjectName(QStringLiteral("cbCountry"));
    cbCountry_->addItems({QStringLiteral("Australia"), QStringLiteral("New Zealand"), QStringLiteral("United Kingdom")});
    const int country = hasService<TIniFileSettings>() ? GetIniFileSettings().Country : 0;
    cbCountry_->setCurrentIndex(country >= 0 && country <= 2 ? country : 0);
    auto* countryRow = new QFormLayout;
    countryRow->setContentsMargins(0, 0, 0, 0);
    countryRow->addRow(QStringLiteral("C&ountry:"), cbCountry_);

    cxSwitch_ = new QCheckBox(QStringLiteral("Immediately switch to this company"), this);
    cxSwitch_->setObjectName(QStringLiteral("cxSwitch"));
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
        const int below = box->indexOf(edit()) + 1;
        box->insertLayout(below, countryRow);
        box->insertWidget(below + 1, cxSwitch_);
    }
}

int TAddCompanyForm::Country() const
{
    return std::max(0, cbCountry_->currentIndex());
}

void TAddCompanyForm::clickAdd()
{
    const QString name = GetValue().trimmed();
    bool valid = true;
    if (name.isEmpty()) {
        hint()->ShowMsg(edit(), QStringLiteral("Please enter your company name"));
        valid = false;
    }
    if (companies_.NameExists(name, false)) {
        hint()->ShowMsg(edit(), QStringLiteral("This company name is already in use"));
        valid = false;
    }
    if (valid)
        done(mrOk);
}

// ---------------------------------------------------------------------------
// Deleting

TDeleteCompanyForm::TDeleteCompanyForm(CompanyAdministration& admin, QWidget* parent)
    : TModalBaseForm(parent), admin_(admin)
{
    setObjectName(QStringLiteral("DeleteCompanyForm"));
    setWindowTitle(QStringLiteral("Delete a Company"));
    SetHelpContext(this, helpContextDeleteCompany);
    okButton()->setText(QStringLiteral("&Delete"));

    cxCompanies_ = new QListWidget(lcForm());
    cxCompanies_->setObjectName(QStringLiteral("cxCompanies"));
    auto* caption = new QLabel(QStringLiteral("Select the companies you wish to delete"), lcForm());
    caption->setBuddy(cxCompanies_);
    auto* layout = new QVBoxLayout(lcForm());
    layout->addWidget(caption);
    layout->addWidget(cxCompanies_);

    for (const TCompanyListItem* item : companiesByName(admin_.Companies())) {
        auto* entry = new QListWidgetItem(item->CompanyName, cxCompanies_);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
        entry->setData(keyRole, item->GUID);
    }
}

void TDeleteCompanyForm::Tick(const QString& key, bool ticked)
{
    for (int row = 0; row < cxCompanies_->count(); ++row)
        if (cxCompanies_->item(row)->data(keyRole).toString() == key)
            cxCompanies_->item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TDeleteCompanyForm::OkClicked()
{
    TCompanyListManager& companies = admin_.Companies();
    QStringList keys;
    for (int row = 0; row < cxCompanies_->count(); ++row)
        if (cxCompanies_->item(row)->checkState() == Qt::Checked)
            keys << cxCompanies_->item(row)->data(keyRole).toString();

    // A company someone else is working in keeps its folder.
    const QString current = companies.CurrentGUID();
    for (const QString& key : keys) {
        const TCompanyListItem* item = companies.FindByGUID(key);
        if (item && key != current && item->IsOpenElsewhere()) {
            msgHint()->ShowMsg(cxCompanies_, QStringLiteral("The company \"%1\" is open on another workstation and "
                                                            "cannot be deleted.")
                                                 .arg(item->CompanyName));
            return;
        }
    }

    const bool currentTicked = !current.isEmpty() && keys.contains(current);
    if (currentTicked) {
        int listed = 0;
        for (const auto& item : companies.List())
            listed += item->Exists ? 1 : 0;
        const QString after = listed == 1 ? QStringLiteral("you will be required to create a new company.")
                                          : QStringLiteral("the earliest created company will be loaded.");
        if (!AskYesNo(QStringLiteral("Delete Current Company"),
                      QStringLiteral("You have selected to delete the current company.\r\rAfter deletion of the current "
                                     "company, ") +
                          after + QStringLiteral("\r\rAre you sure you want to continue?"),
                      mrYes))
            return;
    }
    if (keys.isEmpty()) {
        msgHint()->ShowMsg(cxCompanies_, QStringLiteral("Please select one or more companies to delete"));
        return;
    }
    if (!currentTicked &&
        !AskYesNo(QStringLiteral("Delete a Company"),
                  QStringLiteral("Are you sure that you wish to delete the selected %1?")
                      .arg(keys.size() == 1 ? QStringLiteral("company") : QStringLiteral("companies")),
                  mrYes))
        return;

    // A failure closes the dialog, which lists companies that may have gone,
    // and is passed on once it is closed.
    try {
        admin_.DeleteListed(keys);
    } catch (...) {
        failure_ = std::current_exception();
    }
    TModalBaseForm::OkClicked();
}

// ---------------------------------------------------------------------------
// The administration

CompanyAdministration::CompanyAdministration(TTollisSystem& system, TCompanyListManager& companies, TDirManager& dirs,
                                             QObject* mainWindow, TdmCommon* common, Hooks hooks, QObject* parent)
    : QObject(parent),
      system_(system),
      companies_(companies),
      dirs_(dirs),
      mainWindow_(mainWindow),
      common_(common),
      hooks_(std::move(hooks))
{
}

void CompanyAdministration::FillManageCompanies(QMenu* menu, QAction* addAction, QAction* deleteAction)
{
    for (const CompanyMenuEntry& entry : CompanyMenuEntries(companies_)) {
        QAction* action = menu->addAction(entry.caption);
        action->setData(entry.key);
        action->setCheckable(true);
        action->setChecked(entry.ticked);
        action->setEnabled(entry.enabled);
        // The key travels on the action itself: the menu's order can never
        // send a click to another company.
        connect(action, &QAction::triggered, this,
                [this, action] { Guarded([&] { SwitchToCompany(action->data().toString()); }); });
    }
    menu->addSeparator();
    if (addAction)
        menu->addAction(addAction);
    if (deleteAction)
        menu->addAction(deleteAction);
}

void CompanyAdministration::companyChange(const std::function<void()>& change)
{
    // Opening and saving a company report their progress without a status
    // text of their own, so nothing else ends the report.
    try {
        change();
    } catch (const TDBSystemException& e) {
        system_.ClearStatus();
        if (companyOpen() || !hooks_.endProgram)
            throw;
        // Nothing could be opened: whatever the user did next would be lost.
        hooks_.endProgram(e.message());
        return;
    } catch (...) {
        system_.ClearStatus();
        throw;
    }
    system_.ClearStatus();
}

bool CompanyAdministration::companyOpen() const
{
    return system_.CompanyComplete() && companies_.FindByGUID(system_.CompanyKey()) != nullptr;
}

void CompanyAdministration::SwitchToCompany(const QString& key)
{
    if (hooks_.askLeaveUnsaved && !hooks_.askLeaveUnsaved())
        return;
    const WaitCursor wait;
    companyChange([&] {
        SwitchCompany(system_, key);
        afterLoad();
    });
}

QString CompanyAdministration::FirstAvailable() const
{
    for (const auto& item : companies_.List())
        if (item->Exists && !item->IsOpenElsewhere())
            return item->GUID;
    return QString();
}

void CompanyAdministration::afterLoad()
{
    if (common_)
        common_->SetSessionDate();
}

void CompanyAdministration::setCurrentToLoaded()
{
    companies_.SetCurrent(system_.CompanyKey());
}

void CompanyAdministration::AddCompany()
{
    companyChange([this] { addCompany(); });
}

void CompanyAdministration::addCompany()
{
    const TProcLogger log = LogEnter(QStringLiteral("AddCompany"));
    // The open company counts as available: this program holds its lock.
    const bool available = !FirstAvailable().isEmpty();
    TAddCompanyForm form(companies_, qobject_cast<QWidget*>(mainWindow_));
    if (available && hooks_.saveData)
        hooks_.saveData();
    if (ExecDialog(form) != mrOk) {
        if (!available)
            throw TDBSystemException(notSetUpText(dirs_));
        setCurrentToLoaded();
        return;
    }
    const bool switchTo =
        !available || (form.cxSwitch()->isChecked() && (!hooks_.askLeaveUnsaved || hooks_.askLeaveUnsaved()));
    const QString name = form.GetValue().trimmed();
    if (companies_.FindByName(name)) {
        setCurrentToLoaded();
        return;
    }
    // The list lock is held from the look at the data root until the new
    // company's file is written: an add on another workstation at the same
    // moment sees the whole company or none of it, never a name on an empty
    // folder.
    const ListHold hold(companies_);
    if (nameInDataRoot(companies_, name)) {
        // The list is brought up to date, so the menu shows that company.
        companies_.Refresh();
        setCurrentToLoaded();
        throw Exception(QStringLiteral("A company named \"%1\" has just been added on another workstation, so this "
                                       "one has not been added. Please choose another name.")
                            .arg(name));
    }
    if (switchTo)
        addCompanyAndSwitch(name, form.Country());
    else
        addCompanyWithoutSwitch(name, form.Country());
}

namespace {

// The new company's list entry, with the folder it was given.
TCompanyListItem& addListed(TCompanyListManager& companies, const QString& name)
{
    const QString key = companies.AddCompany(name, QString(), QString());
    TCompanyListItem* item = companies.FindByGUID(key);
    if (!item)
        throw TDBSystemException(QStringLiteral("Error loading Quillmark database."));
    if (item->Folder.isEmpty()) {
        // No free folder: the entry would have nowhere to keep its files.
        try {
            companies.DeleteCompany(key);
        } catch (const std::exception&) {
        }
        throw TDBSystemException(QStringLiteral("There is no free folder for a new company in %1.")
                                     .arg(GetDirManager().DataRoot()));
    }
    return *item;
}

// Takes back a company that was added but never became usable: its list
// entry and its folder go, so a failed add leaves nothing behind.
void discardAdded(TCompanyListManager& companies, const QString& key)
{
    try {
        (void)companies.DeleteCompany(key);
    } catch (const std::exception& e) {
        DebugMsg(QStringLiteral("Taking back the new company failed: ") + QString::fromLocal8Bit(e.what()));
    }
}

void buildNewCompany(TTollisSystem& system, TCompanyListItem& item, const QString& name, int country)
{
    system.Company().Company_Name.setText(name);
    item.DataVersion = CurrentDataVersion;
    InitNewCompany(system);
    // The country chosen, before its tax categories and terms are made.
    system.Company().Country = quint8(country);
    CreateDefaultTaxAndTerms(system);
    system.SaveCurrentCompany(false);
}

} // namespace

void CompanyAdministration::addCompanyAndSwitch(const QString& name, int country)
{
    TCompanyListItem& item = addListed(companies_, name);
    const QString key = item.GUID;
    const QString previous = system_.CompanyKey();
    // The screens let go of the old company's records before they go.
    system_.BroadcastMessage(WM_COMPANY_CLOSING, 0, nullptr);
    system_.Clear();
    companies_.SetCurrent(key);
    // The save below must reach the new company's file under its own key.
    system_.SetCompanyKey(key);
    try {
        buildNewCompany(system_, item, name, country);
        (void)LoadCompany(system_, QString(), name);
        afterLoad();
    } catch (...) {
        ReleaseCompanyLock();
        discardAdded(companies_, key);
        // The company that was open is opened again before the failure is
        // shown, so the program is never left without one.
        if (companies_.FindByGUID(previous)) {
            try {
                companies_.SetCurrent(previous);
                (void)LoadCompany(system_, previous, QString());
                afterLoad();
            } catch (const std::exception& e) {
                DebugMsg(QStringLiteral("Reopening the previous company failed: ") + QString::fromLocal8Bit(e.what()));
            }
        }
        throw;
    }
}

void CompanyAdministration::addCompanyWithoutSwitch(const QString& name, int country)
{
    TCompanyListItem& item = addListed(companies_, name);
    // The file names of a save follow the current company, so the new one is
    // current while it is written, and the open one is current again however
    // that ends: its next save must not land in the new folder.
    const QString key = item.GUID;
    companies_.SetCurrent(key);
    try {
        TTollisSystem fresh(key);
        buildNewCompany(fresh, item, name, country);
    } catch (...) {
        setCurrentToLoaded();
        discardAdded(companies_, key);
        throw;
    }
    setCurrentToLoaded();
}

void CompanyAdministration::DeleteCompanies()
{
    companyChange([this] {
        TDeleteCompanyForm form(*this, qobject_cast<QWidget*>(mainWindow_));
        (void)form.Execute();
        if (form.Failure())
            std::rethrow_exception(form.Failure());
    });
}

void CompanyAdministration::DeleteListed(const QStringList& keys)
{
    const TProcLogger log = LogEnter(QStringLiteral("DeleteCompanies"));
    const QString current = companies_.CurrentGUID();
    bool currentDeleted = false;
    QStringList inUse;
    QStringList kept; // where the backups of each deleted company went
    std::exception_ptr failure;
    auto deleteOne = [&](const TCompanyListItem& item) {
        const QString name = item.CompanyName;
        const QString backups = companies_.DeleteCompany(item.GUID);
        if (!backups.isEmpty())
            kept << QStringLiteral("\"%1\": %2").arg(name, QDir::toNativeSeparators(backups));
    };
    for (const QString& key : keys) {
        TCompanyListItem* item = companies_.FindByGUID(key);
        if (!item)
            continue;
        try {
            if (key == current || key == system_.CompanyKey()) {
                // Nothing of the deleted company may be saved again.
                currentDeleted = true;
                system_.BroadcastMessage(WM_COMPANY_CLOSING, 0, nullptr);
                system_.Clear();
                deleteOne(*item);
                ReleaseCompanyLock();
                continue;
            }
            // Held while its folder goes, so no workstation opens it halfway.
            const int reference = item->LockReference();
            if (!TryToLock(LockTypeCompanyFile, reference)) {
                inUse << item->CompanyName;
                continue;
            }
            struct Unlock
            {
                int reference;
                ~Unlock()
                {
                    try {
                        ReleaseLock(LockTypeCompanyFile, reference);
                    } catch (const std::exception& e) {
                        DebugMsg(QString::fromLocal8Bit(e.what()));
                    }
                }
            } unlock{reference};
            deleteOne(*item);
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    // Told first: the program may end below when no company is left.
    if (!kept.isEmpty())
        ShowInformation(QStringLiteral("Delete a Company"),
                        QStringLiteral("The backups of the deleted %1 have been kept:\r\r")
                                .arg(kept.size() == 1 ? QStringLiteral("company") : QStringLiteral("companies")) +
                            kept.join(QStringLiteral("\r")));
    if (currentDeleted) {
        const QString first = FirstAvailable();
        if (!first.isEmpty()) {
            companies_.SetCurrent(first);
            (void)LoadCompany(system_, QString(), QString());
            afterLoad();
            if (mainWindow_)
                PostProgramMessage(mainWindow_, WM_COMPANY_RELOADED);
        } else {
            system_.Clear();
            addCompany();
            // The company just made is the one open; it is saved under its
            // own key (a fresh pick would pass over it, since this program
            // holds its lock).
            setCurrentToLoaded();
            system_.SaveCurrentCompany(false);
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!inUse.isEmpty())
        ShowWarning(QStringLiteral("Delete a Company"),
                    QStringLiteral("These companies were opened on another workstation and have not been "
                                   "deleted:\r\r") +
                        inUse.join(QStringLiteral("\r")));
}

bool CompanyAdministration::EditDetails(const QString& presetName)
{
    return EditCompanyDetails(system_, companies_, dirs_, presetName, mainWindow_);
}

bool CompanyAdministration::EnterSessionDate()
{
    return qm::EnterSessionDate(system_, common_, mainWindow_);
}

CompanyAdministration* InstallCompanyAdministration(TMainForm& window, TdmCommon& common, TTollisSystem& system,
                                                    TCompanyListManager& companies, TDirManager& dirs)
{
    CompanyAdministration::Hooks hooks;
    hooks.askLeaveUnsaved = [&window] { return window.AskLeaveUnsaved(); };
    hooks.saveData = [&window] { window.SaveData(); };
    hooks.endProgram = [&window](const QString& text) {
        // As at start-up: told, and ended without writing the company that
        // could not be opened.
        ShowErrorMessage(text);
        window.SetSaveOnClose(false);
        window.RequestTerminate();
    };
    auto* admin = new CompanyAdministration(system, companies, dirs, &window, &common, std::move(hooks), &window);
    window.RegisterAction(QStringLiteral("acCompanyDetails"), [admin] { (void)admin->EditDetails(QString()); });
    window.RegisterAction(QStringLiteral("acAddCompany"), [admin] { admin->AddCompany(); });
    window.RegisterAction(QStringLiteral("acDeleteCompany"), [admin] { admin->DeleteCompanies(); });
    window.SetManageCompaniesMenu([admin, &window](QMenu* menu) {
        admin->FillManageCompanies(menu, window.Action(QStringLiteral("acAddCompany")),
                                   window.Action(QStringLiteral("acDeleteCompany")));
    });
    window.Host().setDetailsEditor([admin](const QString& presetName) { return admin->EditDetails(presetName); });
    common.SetSessionDateDialog([admin] { Guarded([admin] { (void)admin->EnterSessionDate(); }); });
    return admin;
}

} // namespace qm
