/*
 * Supplies facts about the user, computer and program version, file operations that turn system
 * errors into exceptions, and the storing and fitting of window placements. The facts come from
 * the platform layer; building a TApplicationInfo gathers them in one go, and the getters after it
 * hand out the installed instances. The file operations work on encoded path names through POSIX
 * calls and throw Exception with the system's error text. For windows, PositionKeyPath builds the
 * key path that the read and write functions take, and ClampToScreens fits bounds to a list of
 * screens.
 */
#include "settings/environment.h"

#include "platform/registry.h"
#include "platform/service.h"
#include "platform/system_info.h"
#include "core/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A lone "/" survives, so the root stays a valid path: "/data//" becomes "/data", while "/" stays
// "/".
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Callback for the nftw walk in DeleteFolderTree. A non-zero return stops the walk and becomes
// nftw's own result, so the errno of the first failed removal reaches the caller.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path) == 0 ? 0 : errno;
}

} // namespace

int GetWindowsKind()
{
    return 0;
}

int GetOSKind()
{
    return 0;
}

QString GetWindowsVersionText()
{
    return SystemOsText();
}

QString GetOSText()
{
    return SystemOsText();
}

QString GetWindowsUserName()
{
    return SystemUserName();
}

QString GetWindowsComputerName()
{
    return SystemHostName();
}

int GetCountryCode()
{
    return SystemCountryCode();
}

// An empty path from the platform layer is passed on as empty; a named folder that is missing
// raises instead.
QString GetWindowsTempFolder()
{
    const QString path = SystemTempPath();
    if (path.isEmpty())
        return {};
    if (!QFileInfo(path).isDir())
        throw Exception(QStringLiteral("The temporary folder %1 (TMPDIR) does not exist").arg(path));
    return path == u'/' ? path : path + u'/';
}

void DeleteFileOrRaise(const QString& fileName)
{
    if (::unlink(QFile::encodeName(fileName).constData()) != 0)
        throw Exception(QStringLiteral("Cannot delete %1: %2").arg(fileName, systemErrorText(errno)));
}

void RenameFileOrRaise(const QString& oldName, const QString& newName)
{
    // Like a Windows move, the rename never replaces an existing file.
    const QByteArray from = QFile::encodeName(oldName);
    const QByteArray to = QFile::encodeName(newName);
    int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    // Only these two codes lead to the fallback. Other failures, such as an existing target, keep
    // their errno for the message below.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace flag.
        struct stat st{};
        // lstat also finds a link whose target is gone, so such a link counts as a taken name. rc
        // is still non-zero in that case, and the EEXIST set by hand gives the exception its text.
        if (::lstat(to.constData(), &st) == 0) {
            errno = EEXIST;
        } else {
            rc = ::rename(from.constData(), to.constData());
        }
    }
    if (rc != 0)
        throw Exception(QStringLiteral("Cannot rename %1 to %2, %3").arg(oldName, newName, systemErrorText(errno)));
}

void ForceDirectoryOrRaise(const QString& folder)
{
    const QString path = withoutTrailingSlash(folder);
    if (path.isEmpty() || QFileInfo(path).isDir())
        return;
    const QStringList parts = path.split(u'/');
    QString built;
    for (int i = 0; i < parts.size(); ++i) {
        built += parts[i];
        // The path grows part by part: "/a/b" tries "/a", then "/a/b". The empty part before a
        // leading slash, "." and ".." are not created.
        if (!parts[i].isEmpty() && built != QLatin1String(".") && built != QLatin1String("..")) {
            // EEXIST may also mean a plain file of that name. In the middle of the path the next
            // mkdir then fails; at the end the check after the loop catches it.
            if (::mkdir(QFile::encodeName(built).constData(), 0777) != 0 && errno != EEXIST)
                throw Exception(QStringLiteral("Cannot create the directory %1: %2").arg(folder, systemErrorText(errno)));
        }
        built += u'/';
    }
    if (!QFileInfo(path).isDir())
        throw Exception(QStringLiteral("Cannot create the directory %1: %2").arg(folder, systemErrorText(ENOTDIR)));
}

void DeleteFolderTree(const QString& folder)
{
    // The slash has to go before lstat: with it, a link to a folder would be followed and look
    // like a real folder.
    const QString path = withoutTrailingSlash(folder);
    const QByteArray name = QFile::encodeName(path);
    struct stat st{};
    if (path.isEmpty() || ::lstat(name.constData(), &st) != 0)
        return;
    int error = 0;
    if (!S_ISDIR(st.st_mode)) {
        // A link (or a file) in place of the folder: only it goes.
        if (::unlink(name.constData()) != 0)
            error = errno;
    } else {
        // FTW_DEPTH delivers a folder after its contents, so it is already empty when removeEntry
        // gets it.
        const int rc = ::nftw(name.constData(), removeEntry, 32, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
        // A positive result is the errno from removeEntry; -1 is a failure of nftw itself, which
        // leaves its code in errno.
        if (rc != 0)
            error = rc > 0 ? rc : errno;
    }
    if (error != 0)
        throw Exception(QStringLiteral("Cannot delete the directory %1: %2").arg(path, systemErrorText(error)));
}

TApplicationInfo::TApplicationInfo(const QString& exePath, const QString& version)
{
    const QStringList parts = version.split(u'.');
    auto part = [&](int i) { return i < parts.size() ? parts[i].toUInt() & 0xFFFF : 0u; };
    FileVersionMS = part(0) << 16 | part(1);
    FileVersionLS = part(2) << 16 | part(3);
    VersionText = QStringLiteral("%1.%2.%3 (Build %4)").arg(part(0)).arg(part(1)).arg(part(2)).arg(part(3));
    VersionNumberText = QStringLiteral("%1.%2.%3.%4").arg(part(0)).arg(part(1)).arg(part(2)).arg(part(3));
    OSKind = GetOSKind();
    OSText = GetOSText();
    UserName = GetWindowsUserName();
    ComputerName = GetWindowsComputerName();
    const QFileInfo exe(exePath);
    ExePath = exe.absoluteFilePath();
    ExeName = exe.fileName();
    ExeFolder = exe.absolutePath() + u'/';
    try {
        TempFolder = GetWindowsTempFolder();
    } catch (const Exception&) {
        TempFolder.clear(); // reported when a temporary file is first needed
    }
    CountryCode = GetCountryCode();
}

TAppUser::TAppUser() : UserName(GetWindowsUserName()), ComputerName(GetWindowsComputerName()) {}

TApplicationInfo& GetApplicationInfo()
{
    return service<TApplicationInfo>();
}

TAppUser& GetAppUser()
{
    return service<TAppUser>();
}

TUserInformation& GetUserInformation()
{
    return service<TUserInformation>();
}

QString GetExeVersionText()
{
    return GetApplicationInfo().VersionText;
}

// Empty parts are left out together with their backslash, except that an empty product falls back
// to the application's name. With only the product "App" given, the result is
// "Software\App\Position".
QString PositionKeyPath(const QString& manufacturer, const QString& product, const QString& version,
                        const QString& subKey)
{
    QString key = QStringLiteral("Software");
    if (!manufacturer.isEmpty())
        key += u'\\' + manufacturer;
    key += u'\\' + (product.isEmpty() ? QCoreApplication::applicationName() : product);
    if (!version.isEmpty())
        key += u'\\' + version;
    if (!subKey.isEmpty())
        key += u'\\' + subKey;
    return key + QStringLiteral("\\Position");
}

std::optional<StoredPlacement> ReadWindowPlacement(const QString& keyPath)
{
    RegistryKey key(RegistryHive::CurrentUser);
    if (!key.openReadOnly(keyPath))
        return std::nullopt;
    StoredPlacement stored;
    const auto width = key.readInteger(QStringLiteral("Width"));
    // Each read runs only when the one before it succeeded, so a value in left proves that all
    // four are there.
    const auto height = width ? key.readInteger(QStringLiteral("Height")) : std::nullopt;
    const auto top = height ? key.readInteger(QStringLiteral("Top")) : std::nullopt;
    const auto left = top ? key.readInteger(QStringLiteral("Left")) : std::nullopt;
    if (!left)
        return stored;
    stored.bounds = QRect(*left, *top, *width, *height);
    const auto state = key.readInteger(QStringLiteral("State"));
    // A state outside 0 to 2 is dropped, but the bounds read before it are still returned.
    if (state && *state >= 0 && *state <= 2)
        stored.state = *state;
    return stored;
}

bool WriteWindowPlacement(const QString& keyPath, const WindowPlacement& placement)
{
    RegistryKey key(RegistryHive::CurrentUser);
    if (!key.open(keyPath, true))
        return false;
    const QRect& b = placement.bounds;
    // The chain stops at the first failed write, so values written before it stay in the key.
    return key.writeInteger(QStringLiteral("Left"), b.left()) && key.writeInteger(QStringLiteral("Top"), b.top())
        && key.writeInteger(QStringLiteral("Width"), b.width()) && key.writeInteger(QStringLiteral("Height"), b.height())
        && key.writeInteger(QStringLiteral("State"), placement.state);
}

QRect ClampToScreens(const QRect& bounds, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return bounds;
    QRect screen = screens.first();
    qint64 best = 0;
    for (const QRect& s : screens) {
        const QRect overlap = s.intersected(bounds);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        // Only a larger overlap replaces the choice: ties go to the earlier screen, and without
        // any overlap the first one stays.
        if (area > best) {
            best = area;
            screen = s;
        }
    }
    QRect r = bounds;
    // The size is fitted before the position, so that moving one edge inside cannot push the
    // opposite edge out. On a 1920 by 1080 screen at 0,0, a window 400 wide at left 1800 has its
    // right edge at 2199; it moves to 1919, which puts left at 1520.
    r.setWidth(qBound(1, r.width(), screen.width()));
    r.setHeight(qBound(1, r.height(), screen.height()));
    if (r.right() > screen.right())
        r.moveRight(screen.right());
    if (r.bottom() > screen.bottom())
        r.moveBottom(screen.bottom());
    if (r.left() < screen.left())
        r.moveLeft(screen.left());
    if (r.top() < screen.top())
        r.moveTop(screen.top());
    return r;
}

} // namespace qm
