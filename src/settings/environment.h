#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace qm {

// The company's country number (0..2) names these countries.
inline constexpr const char* CountryNames[3] = {"Australia", "New Zealand", "United Kingdom"};

// Operating-system kinds. The program runs on Linux, which is none of the
// Windows kinds, so both tell "Unknown" (0); the tables keep their names for
// the texts built from them.
inline constexpr const char* WindowsKindNames[8] = {"Unknown", "Windows 95", "Windows 98", "Windows NT",
                                                    "Windows 2000", "Windows XP", "Vista", ""};
inline constexpr const char* OSKindNames[8] = {"Unknown", "Windows 95", "Windows 98", "Windows NT",
                                               "Windows 2000", "Windows XP", "Windows Vista", "Windows 7"};
int GetWindowsKind();
int GetOSKind();
// The system's name and version (the about box).
QString GetWindowsVersionText();
QString GetOSText();

// The user's login name, in full: a company is marked as opened by it and the
// lock trace names it, so it is never cut short.
QString GetWindowsUserName();
QString GetWindowsComputerName();
// The user locale's country as its international dialling code; 0 when unknown.
int GetCountryCode();
// The system's temporary folder, ending in "/". Raises "The Windows TEMP
// directory %s does not exist" when it is missing.
QString GetWindowsTempFolder();

// File operations that raise their failure as the user's text (qm::Exception).
void DeleteFileOrRaise(const QString& fileName);
void RenameFileOrRaise(const QString& oldName, const QString& newName);
void ForceDirectoryOrRaise(const QString& folder);
// Deletes the folder with everything in it; nothing when it does not exist.
// Symbolic links inside are removed, never followed, and the walk stays on
// the folder's file system; a folder that is itself a link loses only the link.
void DeleteFolderTree(const QString& folder);

// The program's own facts, filled once when the runtime starts.
class TApplicationInfo
{
public:
    // exePath: the program's full file name; version: "major.minor.release.build"
    // as the build gives it (missing parts count as 0).
    TApplicationInfo(const QString& exePath, const QString& version);

    quint32 FileVersionMS = 0; // major << 16 | minor
    quint32 FileVersionLS = 0; // release << 16 | build
    QString VersionText;       // "1.2.3 (Build 4)"
    QString VersionNumberText; // "1.2.3.4"
    int OSKind = 0;
    QString OSText;
    QString UserName;
    QString ComputerName;
    QString ExePath;
    QString ExeName;
    QString ExeFolder; // ends in "/"
    QString TempFolder;
    int CountryCode = 0;
};

// The user and computer of this run (the about box and the profiler report).
struct TAppUser
{
    TAppUser();
    QString UserName;
    QString ComputerName;
};

// Details of the registered user. Nothing fills them; a new company's details
// start from them and so start empty.
struct TUserInformation
{
    QString Title, First_Name, Initial, Last_Name, Organization_Name, Address_L1, Address_L2, Country,
        Telephone_No, Fax_No, EMail_Address;
    bool Notify_Updates = false;
    QString Date_Entered;
};

// The instances the runtime installed.
TApplicationInfo& GetApplicationInfo();
TAppUser& GetAppUser();
TUserInformation& GetUserInformation();
QString GetExeVersionText();

// Where a window's placement is kept in the user's registry:
// "Software[\Manufacturer]\Product[\Version][\SubKey]\Position".
QString PositionKeyPath(const QString& manufacturer, const QString& product, const QString& version,
                        const QString& subKey);

// A window's normal bounds and its state (0 normal, 1 minimized, 2 maximized).
struct WindowPlacement
{
    QRect bounds;
    int state = 0;
};

// What a restore finds: nothing when the key does not exist (the main window
// then opens maximized); otherwise the bounds when "Width", "Height", "Top" and
// "Left" all read as integers, and the state when "State" does too after them.
// A missing or unreadable value stops the restore at that point.
struct StoredPlacement
{
    std::optional<QRect> bounds;
    std::optional<int> state;
};
std::optional<StoredPlacement> ReadWindowPlacement(const QString& keyPath);
// Writes the five values, creating the key; false when the registry cannot
// be written.
[[nodiscard]] bool WriteWindowPlacement(const QString& keyPath, const WindowPlacement& placement);

// Moves and, when needed, shrinks bounds so that the window lies on one of
// the screens (their available areas): the one it overlaps most, else the
// first. No screens: the bounds as they are.
QRect ClampToScreens(const QRect& bounds, const QList<QRect>& screens);

} // namespace qm
