#include "app/startup.h"

#include "frame/common_data.h"
#include "frame/dialog_font.h"
#include "app/main_window.h"
#include "frame/messages.h"
#include "app/runtime.h"
#include "frame/shared_dialogs.h"
#include "frame/status_progress.h"
#include "settings/debug_trace.h"
#include "core/day_dates.h"
#include "settings/dir_manager.h"
#include "store/company_recovery.h"
#include "store/tollis_system.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>

namespace qm {

QStringList RequiredFileNames() { return {QStringLiteral("en_GB.dic"), QStringLiteral("en_GB.aff")}; }

QString MissingRequiredFile(const QString& exeFolder)
{
    for (const QString& name : RequiredFileNames()) {
        if (!QFileInfo(exeFolder + name).isFile())
            return name;
    }
    return {};
}

QString MissingFileText(const QString& fileName, const QString& productName)
{
    return QStringLiteral("A required file (") + fileName + QStringLiteral(") is missing from the ") + productName +
           QStringLiteral(" folder.\r\rPlease re-install.");
}

QString ProductNameOf(const QString& exeName)
{
    // The directory manager names the product the same way; the check of the
    // required files runs before it exists, because it creates the data root.
    return QFileInfo(exeName).completeBaseName().compare(QLatin1String("Qmark"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("Quillmark")
               : QString();
}

QString AlreadyRunningText() { return QStringLiteral("Quillmark is already running on this computer."); }

QString ClockBehindText(const QString& companyName, Date today, Date lastSaved)
{
    if (lastSaved <= today)
        return {};
    const QString now = FormatJulDate(today, u"dd/mm/yyyy");
    const QString saved = FormatJulDate(lastSaved, u"dd/mm/yyyy");
    return QStringLiteral("The date on this computer, %1, is earlier than %2, the date %3 was last saved.\r\r"
                          "Please check the computer's date. The session date is %1, and %3 keeps %2 as the "
                          "date of its last save.")
        .arg(now, saved, companyName);
}

void FirstShow(TMainForm& window, CompanyAccess& company, TdmCommon& common)
{
    company.RescanCompanies();
    company.SetCurrentCompany(GetIniFileSettings().Last_Company);
    const QString failure = company.LoadCompany();
    // A new company is saved while it is made, and that save's progress
    // report has no status text of its own to end it.
    if (window.Status())
        window.Status()->ClearStatus();
    if (!failure.isEmpty() || company.QuitChosen()) {
        // Nothing of a company that did not open is ever written.
        if (!failure.isEmpty())
            ShowErrorMessage(failure);
        window.SetSaveOnClose(false);
        window.RequestTerminate();
        return;
    }
    window.UpdateTaxCaptions();
    common.SetSessionDate();
    TTollisSystem& system = company.System();
    // A clock that is behind dates new documents before ones already there
    // and ages later documents as not yet owed.
    const QString behind =
        ClockBehindText(system.Company().Company_Name.text(), JulToday(), system.Company().System_Date);
    if (!behind.isEmpty())
        ShowWarning(QStringLiteral("Check the Date"), behind);
    system.BroadcastMessage(WM_PROCESSING_DATE_CHANGED, 0, nullptr);
    system.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
    system.BroadcastMessage(WM_STARTUP_DONE, 0, nullptr);
    window.ShowChildForm(QStringLiteral("CustomerForm"));
}

struct QmarkSession::Installs
{
    explicit Installs(TdmCommon& common) : common_(common) {}
    ServiceInstall<TdmCommon> common_;
};

QmarkSession::QmarkSession(StartupOptions options)
    : options_(std::move(options)), instance_(QLatin1String(InstanceName), options_.instanceFolder)
{
}

QmarkSession::~QmarkSession() { Shutdown(); }

QmarkSession::Outcome QmarkSession::Start()
{
    if (!instance_.acquire()) {
        ShowInformation(QGuiApplication::applicationDisplayName(), AlreadyRunningText());
        return outcome_ = Outcome::AlreadyRunning;
    }
    InitDebugTrace(options_.arguments);

    // Before anything is written: without its files the program would stop
    // halfway through a job.
    const QFileInfo exe(options_.exePath);
    const QString missing = MissingRequiredFile(exe.absolutePath() + u'/');
    if (!missing.isEmpty()) {
        ShowFatalError(MissingFileText(missing, ProductNameOf(exe.fileName())));
        return outcome_ = Outcome::MissingFile;
    }

    InitDialogFont(QFontDatabase::families(), FontsSwitch());
    RegisterProgramMessages();
    runtime_ = std::make_unique<Runtime>(options_.exePath, options_.version);
    const QString lockFailure = runtime_->OpenLockFile();
    if (!lockFailure.isEmpty()) {
        ShowErrorMessage(lockFailure);
        runtime_.reset();
        return outcome_ = Outcome::LockFileFailed;
    }
    if (GetApplicationSettings().Debug_Options.testFlag(TApplicationSettings::dbDebugMsg))
        SetDebugSwitch(true);

    // Before the company list is first read: a restore or a save the program
    // was stopped in is finished or put right, and the user is told what was
    // found.
    {
        const TDirManager& dirs = GetDirManager();
        for (const QString& text : RecoverCompanyFolders(dirs.DataRoot(), dirs.GetDataFileBaseName()))
            ShowWarning(dirs.GetProductName(), text);
    }

    common_ = std::make_unique<TdmCommon>(runtime_->Company());
    installs_ = std::make_unique<Installs>(*common_);
    if (options_.registerScreens)
        options_.registerScreens(runtime_->Screens());

    // The company last open is read on other threads while the window is built.
    runtime_->ReadAheadLastCompany();
    window_ = new TMainForm(runtime_->Company(), *common_, runtime_->Gate(), runtime_->Screens());
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    if (options_.registerTasks)
        options_.registerTasks(*window_);
    window_->SetFirstShowHandler([this] { FirstShow(*window_, runtime_->Company(), *common_); });
    outcome_ = Outcome::Running;
    window_->show();
    return outcome_;
}

void QmarkSession::Shutdown()
{
    delete window_;
    window_ = nullptr;
    installs_.reset();
    common_.reset();
    if (runtime_)
        runtime_->Finish();
    runtime_.reset();
    instance_.release();
}

} // namespace qm
