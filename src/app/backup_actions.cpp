#include "app/backup_actions.h"

#include "app/backup_form.h"
#include "frame/busy_scope.h"
#include "frame/common_data.h"
#include "app/main_window.h"
#include "frame/messages.h"
#include "app/update_check.h"
#include "settings/dir_manager.h"
#include "settings/environment.h"
#include "store/company_file.h"
#include "store/tollis_system.h"

namespace qm {

namespace {

BackupEnvironment environmentOf(TMainForm& window, CompanyAccess& company)
{
    BackupEnvironment env;
    env.status = window.Status();
    // Saved here rather than through the window's save, whose failure is only
    // shown: an archive made after a failed save would hold an older company
    // than the one the user sees, so the failure stops the backup and is
    // told with its reason. A save the disk did not fully confirm is on the
    // disk all the same and is backed up.
    env.saveFirst = [&company] {
        try {
            company.SaveCurrentCompany();
        } catch (const ESavedWithFault&) {
            ReportCurrentException();
        }
    };
    env.company = &company;
    env.setSaveOnClose = [&window](bool on) { window.SetSaveOnClose(on); };
    env.companyReloaded = [&window] { PostProgramMessage(&window, WM_COMPANY_RELOADED); };
    env.terminate = [&window] { window.RequestTerminate(); };
    return env;
}

UpdateCountry updateCountryOf(quint8 country)
{
    switch (country) {
    case 0:
        return UpdateCountry::Australia;
    case 2:
        return UpdateCountry::UnitedKingdom;
    default:
        return UpdateCountry::NewZealand;
    }
}

void restore(bool all, TMainForm& window, CompanyAccess& company)
{
    // A save asked for while the files are replaced waits until the restored
    // company is loaded, so the old company in memory never lands on them.
    BusyScope busy(GetBusyGate());
    RestoreFromBackup(all, environmentOf(window, company));
}

} // namespace

void BackupCurrentCompany(TMainForm& window, CompanyAccess& company)
{
    BackupCompanies(false, environmentOf(window, company));
}

void RegisterBackupActions(TMainForm& window, CompanyAccess& company)
{
    window.RegisterAction(QStringLiteral("acBackupAll"),
                          [&window, &company] { BackupCompanies(true, environmentOf(window, company)); });
    window.RegisterAction(QStringLiteral("acBackupThis"),
                          [&window, &company] { BackupCurrentCompany(window, company); });
    window.RegisterAction(QStringLiteral("acRestore"), [&window, &company] { restore(true, window, company); });
    window.RegisterAction(QStringLiteral("tiRestoreCompany"),
                          [&window, &company] { restore(false, window, company); });
    window.RegisterAction(QStringLiteral("acCheckupdates"), [&window, &company] {
        const TApplicationInfo& info = GetApplicationInfo();
        UpdateCheckRequest request;
        request.unsavedForms = company.System().UnsavedFormsText();
        request.productName = GetDirManager().GetProductName();
        request.programFolder = GetDirManager().ExeFolder();
        request.country = updateCountryOf(company.System().Country());
        request.version = {quint16(info.FileVersionMS >> 16), quint16(info.FileVersionMS & 0xFFFF),
                           quint16(info.FileVersionLS >> 16), quint16(info.FileVersionLS & 0xFFFF)};
        request.window = reinterpret_cast<void*>(window.winId());
        request.closeMainWindow = [&window] { window.close(); };
        RunUpdateCheck(request);
    });
}

} // namespace qm
