#pragma once

#include "platform/library_loader.h"

#include <QString>

#include <array>
#include <functional>

namespace qm {

// Result codes of the update library.
enum UpdateResult : qint32 {
    urInstallStarted = 100,
    urDownloaded = 101,
    urReloadAndRetry = 102,
    urFailed = 255,
};

// The connection settings handed to the update library.
QString BuildUpdaterConfigXml(bool useWininet = true, int timeoutSeconds = 3600);

// Wraps the update library beside the program. The library is loaded from a
// copy so that an update can replace the library file while it is in use.
class THyCommonUpgrader
{
public:
    explicit THyCommonUpgrader(const QString& programFolder);
    ~THyCommonUpgrader();
    THyCommonUpgrader(const THyCommonUpgrader&) = delete;
    THyCommonUpgrader& operator=(const THyCommonUpgrader&) = delete;

    static QString LibraryFileName();

    void SetUseShadow(bool useShadow) { UseShadow = useShadow; }
    [[nodiscard]] bool LoadUpdaterLibrary();
    bool IsLoaded() const { return library_.isLoaded(); }
    void UnloadUpdaterLibrary();

    qint32 CheckForUpdates(const QString& product, void* window, const QString& configuration, quint8 countryCode,
                           const QString& host, const std::array<quint16, 4>& version);
    qint32 InstallUpdates(const QString& product, void* window);

    QString LibraryPath;
    QString ShadowPath;
    bool UseShadow = true;
    qint32 LastResult = 0;
    void* MainWindowHandle = nullptr; // handed to InitDllApplication after each load

private:
    using CheckFn = qint32 (*)(const char*, void*, qint32, quint16, quint16, quint16, quint16, const char*, quint8,
                               const char*, qint32*);
    using InstallFn = qint32 (*)(const char*, void*, qint32, qint32, qint32);
    using InitFn = void (*)(void*);
    using AnyFn = void (*)();

    qint32 callCheck(const QString& product, void* window, const QString& configuration, quint8 countryCode,
                     const QString& host, const std::array<quint16, 4>& version);

    LibraryLoader library_;
    CheckFn check_ = nullptr;
    InstallFn install_ = nullptr;
    AnyFn filesWaiting_ = nullptr;
};

enum class UpdateCountry { Australia, UnitedKingdom, NewZealand };

// The byte the library takes for a country, and the host asked for updates.
quint8 UpdateCountryCode(UpdateCountry country);
QString UpdateHost(UpdateCountry country);

// What "Check for updates" needs from the main window.
struct UpdateCheckRequest
{
    QString unsavedForms;      // the entry screens holding unsaved documents, empty when none
    QString productName;
    QString programFolder;
    UpdateCountry country = UpdateCountry::Australia;
    std::array<quint16, 4> version{};
    void* window = nullptr;
    std::function<void()> closeMainWindow; // the ordinary close, with its questions and final save
};

void RunUpdateCheck(const UpdateCheckRequest& request);

} // namespace qm
