/*
 * Drives the settings through a run: Start loads the application INI, company changes are passed
 * to the application settings, and Finish saves and reports. The member functions for companies
 * share their code with the free functions.
 */
#include "settings/settings_runtime.h"

#include "settings/debug_trace.h"
#include "settings/dir_manager.h"

#include <exception>

namespace qm {

SettingsRuntime::SettingsRuntime() = default;

void SettingsRuntime::Start(const QStringList& arguments)
{
    InitDebugTrace(arguments);
    // The name has to be set before Load, which takes no path itself.
    iniFileSettings_.SetFileName(GetDirManager().GetAppIniFileName());
    iniFileSettings_.Load();
    profiler_.Calibrate();
}

void SettingsRuntime::CompanyOpened()
{
    CompanySettingsOpened();
}

void SettingsRuntime::CompanyClosing()
{
    CompanySettingsClosing();
}

void CompanySettingsOpened()
{
    GetApplicationSettings().CompanyOpened(GetDirManager().GetCurrentCompanyIniFileName());
}

void CompanySettingsClosing()
{
    GetApplicationSettings().CompanyClosing();
}

void SettingsRuntime::Finish()
{
    std::exception_ptr first;
    auto step = [&first](auto&& action) {
        try {
            action();
        } catch (...) {
            // Later failures are dropped, so the caller sees the first.
            if (!first)
                first = std::current_exception();
        }
    };
    step([this] { iniFileSettings_.Save(); });
    step([this] { applicationSettings_.CompanyClosing(); });
    step([this] { profiler_.Finish(); });
    if (first)
        std::rethrow_exception(first);
}

} // namespace qm
