/*
 * Runs one "check for updates" from start to finish through a separately loaded library.
 * RunUpdateCheck turns away a user with unsaved documents, then has a THyCommonUpgrader ask the
 * library, offers what was downloaded, and closes the main window once an installation has
 * started. The upgrader loads the library on demand before a check or an installation and clears
 * its function pointers when it unloads it. The main window handle has to be set before the first
 * check, because it is passed on right after loading.
 */
#include "app/update_check.h"

#include "frame/shared_dialogs.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamWriter>

namespace qm {

// The text has no XML declaration, just a config element inside an xml root. With true and 3600 it
// holds UseWininet 1 and Timeout 3600, in that order.
QString BuildUpdaterConfigXml(bool useWininet, int timeoutSeconds)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartElement(QStringLiteral("xml"));
    writer.writeStartElement(QStringLiteral("config"));
    writer.writeTextElement(QStringLiteral("UseWininet"), useWininet ? QStringLiteral("1") : QStringLiteral("0"));
    writer.writeTextElement(QStringLiteral("Timeout"), QString::number(timeoutSeconds));
    writer.writeEndElement();
    writer.writeEndElement();
    return xml;
}

THyCommonUpgrader::THyCommonUpgrader(const QString& programFolder)
{
    // Adds the slash when it is missing, so /opt/q and /opt/q/ both give /opt/q/hyupgcor.so, with
    // the copy at /opt/q/hyupgcor.so.shadow.
    const QString folder = programFolder.endsWith(QLatin1Char('/')) ? programFolder : programFolder + QLatin1Char('/');
    LibraryPath = folder + LibraryFileName();
    ShadowPath = LibraryPath + QStringLiteral(".shadow");
}

THyCommonUpgrader::~THyCommonUpgrader()
{
    UnloadUpdaterLibrary();
}

QString THyCommonUpgrader::LibraryFileName()
{
    return QStringLiteral("hyupgcor.so");
}

// True means that the library is loaded and all three required functions were found. A library
// that is already loaded is kept as it is, so neither the copy nor the initialisation is repeated.
bool THyCommonUpgrader::LoadUpdaterLibrary()
{
    if (library_.isLoaded())
        return true;

    // The library finds its own files relative to the current folder.
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, so it is changed just for the load and put
    // back below on success and failure alike.
    QDir::setCurrent(QFileInfo(LibraryPath).absolutePath());

    bool loaded = false;
    if (UseShadow) {
        // A stale copy is never loaded: the copy is made afresh every time.
        if (QFile::exists(ShadowPath))
            QFile::remove(ShadowPath);
        // QFile::copy does not overwrite, which is the other reason for the removal above: if the
        // old copy cannot be deleted, the copy fails and the load counts as failed.
        if (QFile::exists(LibraryPath) && QFile::copy(LibraryPath, ShadowPath))
            loaded = library_.load(ShadowPath);
    } else {
        loaded = library_.load(LibraryPath);
    }

    // A library lacking one of these three functions is unloaded again. The isLoaded test further
    // down then reports it just like a library that could not be loaded.
    if (loaded) {
        check_ = library_.resolve<CheckFn>("CheckForUpdates");
        install_ = library_.resolve<InstallFn>("InstallUpdates");
        filesWaiting_ = library_.resolve<AnyFn>("FilesWaitingToBeInstalled");
        if (!check_ || !install_ || !filesWaiting_)
            UnloadUpdaterLibrary();
    }
    QDir::setCurrent(previous);

    if (!library_.isLoaded())
        return false;
    // Unlike the three functions above, this one is optional: without it, or without a window
    // handle, the load still succeeds.
    if (auto init = library_.resolve<InitFn>("InitDllApplication"); init && MainWindowHandle)
        init(MainWindowHandle);
    return true;
}

// The pointers lead into the library's code, so they are cleared together with it and must be
// resolved again after the next load.
void THyCommonUpgrader::UnloadUpdaterLibrary()
{
    library_.unload();
    check_ = nullptr;
    install_ = nullptr;
    filesWaiting_ = nullptr;
}

// Needs a loaded library, as check_ is called without a test. The UTF-8 texts are temporaries that
// live until the call returns.
qint32 THyCommonUpgrader::callCheck(const QString& product, void* window, const QString& configuration,
                                    quint8 countryCode, const QString& host, const std::array<quint16, 4>& version)
{
    qint32 output = 0;
    const qint32 result = check_(product.toUtf8().constData(), window, 8, version[0], version[1], version[2],
                                 version[3], host.toUtf8().constData(), countryCode,
                                 configuration.toUtf8().constData(), &output);
    // The library's output number counts only with urDownloaded: an output of 7 is kept with
    // result 101, but becomes 0 with result 255.
    LastResult = result == urDownloaded ? output : 0;
    return result;
}

qint32 THyCommonUpgrader::CheckForUpdates(const QString& product, void* window, const QString& configuration,
                                          quint8 countryCode, const QString& host,
                                          const std::array<quint16, 4>& version)
{
    if (!LoadUpdaterLibrary())
        return urFailed;
    qint32 result = callCheck(product, window, configuration, countryCode, host, version);
    // Unloading first matters, because LoadUpdaterLibrary would otherwise return early and keep
    // the old code. The question is repeated at most once, so a library that goes on asking for a
    // reload cannot cause an endless loop.
    if (result == urReloadAndRetry) {
        // The library replaced itself: take the new one and ask once more.
        UnloadUpdaterLibrary();
        if (LoadUpdaterLibrary())
            result = callCheck(product, window, configuration, countryCode, host, version);
    }
    return result;
}

qint32 THyCommonUpgrader::InstallUpdates(const QString& product, void* window)
{
    if (!LoadUpdaterLibrary())
        return urFailed;
    return install_(product.toUtf8().constData(), window, 8, 3, 0);
}

quint8 UpdateCountryCode(UpdateCountry country)
{
    // New Zealand leaves the switch and shares the final return with any value outside the
    // enumeration; UpdateHost is built the same way, so code and host stay paired.
    switch (country) {
    case UpdateCountry::Australia:
        return 1;
    case UpdateCountry::UnitedKingdom:
        return 2;
    case UpdateCountry::NewZealand:
        break;
    }
    return 0;
}

QString UpdateHost(UpdateCountry country)
{
    switch (country) {
    case UpdateCountry::Australia:
        return QStringLiteral("updates-au.quillmark.app");
    case UpdateCountry::UnitedKingdom:
        return QStringLiteral("updates-uk.quillmark.app");
    case UpdateCountry::NewZealand:
        break;
    }
    return QStringLiteral("updates-nz.quillmark.app");
}

void RunUpdateCheck(const UpdateCheckRequest& request)
{
    // Comes before the library is touched, since a successful installation ends with closing the
    // main window.
    if (!request.unsavedForms.isEmpty()) {
        ShowInformation(QStringLiteral("Unfinished Documents"),
                        QStringLiteral("You have unfinished ") + request.unsavedForms +
                            QStringLiteral("\rPlease close them before checking for updates"));
        return;
    }

    THyCommonUpgrader upgrader(request.programFolder);
    upgrader.MainWindowHandle = request.window;
    const qint32 result =
        upgrader.CheckForUpdates(request.productName, request.window, BuildUpdaterConfigXml(true, 3600),
                                 UpdateCountryCode(request.country), UpdateHost(request.country), request.version);

    if (result == urDownloaded) {
        if (!AskYesNoCustom(QStringLiteral("Update ") + request.productName,
                            QStringLiteral("Updates have been downloaded,\rdo you want to install them now?"),
                            QStringLiteral("&Install Now"), QStringLiteral("Cancel"), mrNo))
            return;
        qint32 installed = urFailed;
        // An exception during the installation is treated as urFailed, so the user gets the
        // message below and the program keeps running.
        try {
            installed = upgrader.InstallUpdates(request.productName, request.window);
        } catch (...) {
            installed = urFailed;
        }
        if (installed == urInstallStarted) {
            // Unloaded by hand before the close: the upgrader is a local object, and its
            // destructor would not run until the callback had returned.
            upgrader.UnloadUpdaterLibrary();
            if (request.closeMainWindow)
                request.closeMainWindow();
        } else if (installed == urFailed) {
            ShowInformation(QStringLiteral("Unable to download"),
                            QStringLiteral("Unable to download updates\rPlease check your internet settings"));
        }
    } else if (result == urFailed) {
        // The user is told which of the two could not be reached, and that
        // the program on the disk is still the one that runs.
        const QString what = upgrader.IsLoaded()
                                 ? QStringLiteral("The update server ") + UpdateHost(request.country)
                                       + QStringLiteral(" could not be reached.")
                                 : QStringLiteral("The update program ") + QDir::toNativeSeparators(upgrader.LibraryPath)
                                       + QStringLiteral(" could not be loaded, so no update server was asked.");
        ShowInformation(QStringLiteral("Unable to load"),
                        what + QStringLiteral("\r\rNothing was changed: ") + request.productName
                            + QStringLiteral(" stays as it is."));
    }
}

} // namespace qm
