#pragma once

#include "app/branding.h"
#include "frame/busy_scope.h"
#include "frame/common_data.h"
#include "frame/delay_wait_ui.h"
#include "frame/help.h"
#include "frame/screen_registry.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "settings/company_list.h"
#include "settings/company_settings.h"
#include "settings/dir_manager.h"
#include "settings/environment.h"
#include "settings/file_locks.h"
#include "settings/ini_file_settings.h"
#include "settings/profiler.h"
#include "store/tollis_system.h"

#include <QString>

#include <memory>

namespace qm {

// The company side of the program over the data layer: the company list with
// its start-up conversion of older data files, opening and saving through the
// system object.
class StoreCompanyAccess : public CompanyAccess
{
public:
    StoreCompanyAccess(TTollisSystem& system, TCompanyListManager& companies)
        : system_(system), companies_(companies)
    {
    }
    TTollisSystem& System() override { return system_; }
    void RescanCompanies() override;
    void SetCurrentCompany(const QString& guid) override;
    // When every company is open on other workstations the user is told
    // which one, and may wait for it, choose another, or quit.
    [[nodiscard]] QString LoadCompany() override;
    bool QuitChosen() const override { return quitChosen_; }
    void SaveCurrentCompany() override;
    // Finds the company the user had open last and starts reading its data
    // file, for the LoadCompany that follows (see TTollisSystem::ReadAhead).
    void ReadAheadLastCompany();

private:
    TTollisSystem& system_;
    TCompanyListManager& companies_;
    bool quitChosen_ = false;
};

// The company list's change handler: every listed data file written before
// the company block existed is converted and written in the current format.
void CheckWrappers(TCompanyListManager& companies);

// Every process-wide service of a run, built in this order and installed as
// it is built, so that each one may use those before it; they go in the
// reverse order. Finish writes the settings and closes the lock file; the
// windows must be gone by then.
class Runtime
{
public:
    // exePath: the program's full file name; version "major.minor.release.build".
    Runtime(const QString& exePath, const QString& version);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Opens the lock file beside the data; the text for the user when it
    // cannot, empty otherwise.
    [[nodiscard]] QString OpenLockFile();
    // The end of the run: the company lock released, the application
    // settings and the application INI written, the profiler's report, the
    // lock file closed. Once only.
    void Finish();

    TDirManager& Dirs() { return dirs_; }
    TTollisSystem& System() { return system_; }
    TCompanyListManager& Companies() { return companies_; }
    CompanyAccess& Company() { return access_; }
    void ReadAheadLastCompany() { access_.ReadAheadLastCompany(); }
    BusyGate& Gate() { return gate_; }
    ScreenRegistry& Screens() { return screens_; }
    HelpFile& Help() { return help_; }
    Branding& BrandingLibrary() { return branding_; }

private:
    TApplicationInfo appInfo_;
    ServiceInstall<TApplicationInfo> appInfoInstall_{appInfo_};
    TAppUser appUser_;
    ServiceInstall<TAppUser> appUserInstall_{appUser_};
    TUserInformation userInfo_;
    ServiceInstall<TUserInformation> userInfoInstall_{userInfo_};
    TDirManager dirs_;
    ServiceInstall<TDirManager> dirsInstall_{dirs_};
    TDelayWaitUi lockUi_;
    FileLocks locks_{&lockUi_};
    ServiceInstall<FileLocks> locksInstall_{locks_};
    TApplicationSettings appSettings_;
    ServiceInstall<TApplicationSettings> appSettingsInstall_{appSettings_};
    TIniFileSettings iniSettings_;
    ServiceInstall<TIniFileSettings> iniSettingsInstall_{iniSettings_};
    TCompanySettings companySettings_;
    ServiceInstall<TCompanySettings> companySettingsInstall_{companySettings_};
    TCompanyListManager companies_;
    ServiceInstall<TCompanyListManager> companiesInstall_{companies_};
    Profiler profiler_;
    ServiceInstall<Profiler> profilerInstall_{profiler_};
    HelpFile help_;
    ServiceInstall<HelpFile> helpInstall_{help_};
    Branding branding_;
    ServiceInstall<Branding> brandingInstall_{branding_};
    BusyGate gate_;
    ServiceInstall<BusyGate> gateInstall_{gate_};
    TTollisSystem system_;
    ServiceInstall<TTollisSystem> systemInstall_{system_};
    StoreCompanyAccess access_{system_, companies_};
    ServiceInstall<CompanyAccess> accessInstall_{access_};
    ScreenRegistry screens_;
    bool lockFileOpen_ = false;
    bool finished_ = false;
};

} // namespace qm
