#pragma once

#include "platform/service.h"
#include "settings/app_settings.h"
#include "settings/company_settings.h"
#include "settings/ini_file_settings.h"
#include "settings/profiler.h"

#include <QStringList>

namespace qm {

// The settings part of the program's runtime: the settings objects and the
// profiler, installed as services for as long as this object lives. The
// runtime in main builds it after the directory manager and the company
// list, and calls Finish before tearing anything down.
class SettingsRuntime
{
public:
    SettingsRuntime();
    SettingsRuntime(const SettingsRuntime&) = delete;
    SettingsRuntime& operator=(const SettingsRuntime&) = delete;

    // Switches from the command line (QCoreApplication::arguments()), the
    // application INI from the data root, the profiler's calibration.
    void Start(const QStringList& arguments);
    // The company that was just made current: its options are loaded (after
    // those of the company before were saved to that company's INI).
    void CompanyOpened();
    // The current company is about to close.
    void CompanyClosing();
    // The end of the run: the application INI, the open company's options,
    // the profiler report. Every step runs even when one fails; the first
    // failure is raised afterwards.
    void Finish();

    TApplicationSettings& applicationSettings() { return applicationSettings_; }
    TIniFileSettings& iniFileSettings() { return iniFileSettings_; }
    TCompanySettings& companySettings() { return companySettings_; }
    Profiler& profiler() { return profiler_; }

private:
    TApplicationSettings applicationSettings_;
    ServiceInstall<TApplicationSettings> applicationSettingsInstall_{applicationSettings_};
    TIniFileSettings iniFileSettings_;
    ServiceInstall<TIniFileSettings> iniFileSettingsInstall_{iniFileSettings_};
    TCompanySettings companySettings_;
    ServiceInstall<TCompanySettings> companySettingsInstall_{companySettings_};
    Profiler profiler_;
    ServiceInstall<Profiler> profilerInstall_{profiler_};
};

// The same two steps for whoever opens and closes companies without holding
// the runtime: the installed application settings follow the directory
// manager's current company. Opening loads that company's options (a flag
// such as Session_Prompted that opening resets is to be reset afterwards).
void CompanySettingsOpened();
void CompanySettingsClosing();

} // namespace qm
