#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace qm {

// A failure of a backup or restore. The user sees the message alone; the kind
// of failure ("EZipError", "EInOutError"...) goes to the trace.
class EBackupError : public std::runtime_error
{
public:
    EBackupError(const QString& message, const QString& kind);
    QString text() const { return QString::fromUtf8(what()); }
    const QString& kind() const { return kind_; }

private:
    QString kind_;
};

// Text and percentage of the work done, for the status bar.
using BackupProgress = std::function<void(const QString& text, double percent)>;

// Zips a folder tree with paths relative to its root, leaving out every
// "Backups" folder so an archive never carries the archives kept there, and
// the files that belong to a run rather than to the companies (see
// IsRunTimeFile). The archive is no more readable than the files in it.
class TTlBackup
{
public:
    BackupProgress OnProgress;
    QString RootDir;
    QString ZipName;
    
    void Execute();
};

// How much a restore may unpack. No entry may be larger than the largest
// company file that is plausible (a data file is read whole to be opened),
// and all of them together must fit the free space of the destination's
// disk, less a reserve the program needs to go on saving.
struct RestoreLimits
{
    qint64 entryBytes = 0;
    qint64 totalBytes = 0;
    qint64 freeBytes = -1; // the free space the total came from; -1 when unknown
};
inline constexpr qint64 LargestPlausibleCompanyBytes = qint64(256) << 20;
inline constexpr qint64 RestoreDiskReserveBytes = qint64(64) << 20;
RestoreLimits RestoreLimitsFor(const QString& destDir);

struct BackupEntry
{
    QString name;      // path inside the archive, "/" separated
    QDateTime modified;
    bool symlink = false;
};

// Reads an archive. Nothing is written before every entry name is known to
// stay inside the destination, every entry has been unpacked once (to
// nowhere) within the limits, and every company data file in it has been
// checked; extraction goes through a staging folder so a failure leaves the
// destination as it was. Entries are streamed, never held whole, so an entry
// that lies about its size cannot exhaust memory or the disk. Run-time files
// an older archive may hold are never extracted.
class TTlRestore
{
public:
    BackupProgress OnProgress;
    QString ZipName;
    QString RootDir;
    QString DestDir;
    QString DataFileName; // the company data file's name, checked before anything is written
    // Empty: RestoreLimitsFor(DestDir).
    std::optional<RestoreLimits> Limits;

    // Checks the archive, then extracts every entry into DestDir.
    void Execute();

    // The two halves of Execute: Stage checks and extracts into a staging
    // folder inside DestDir and returns it; Commit swaps the staged files in
    // (CommitRestore). The cleared folders lose their old content in the same
    // swap, all but keep. A failure leaves the files as they were, and a
    // commit the program is stopped in is finished at the next start.
    QString Stage();
    void Commit(const QString& staging, const QStringList& clearedFolders = {}, const QString& keep = {});
    static void Discard(const QString& staging);

    // One entry in memory; refused (kind "ETooLarge") past the entry limit.
    QByteArray ExtractToStream(const QString& entryName) const;
    // "path/name<TAB>dd/mm/yy h:mm ampm" per entry.
    QStringList ListEntries() const;
    QList<BackupEntry> Entries() const;

private:
    RestoreLimits effectiveLimits() const;
};

enum class BackupKind { NotABackup, OneCompany, AllCompanies };

// Files that belong to a running program, not to the companies: the lock
// file the workstations share (its locks live on the open file, so a copy
// written over it would free every company), a save's temporary file and
// the ".BAK" it prepares, and a restore's staging folder. They never go into
// an archive and never come out of one.
bool IsRunTimeFile(const QString& relativePath);

// True when an archive entry name can be extracted under a destination without
// leaving it: relative, no drive letter, no "..", no backslash, no empty part.
bool IsSafeEntryName(const QString& name);

// Whether an entry is a company data file: its lower-cased path equals the
// data file's name or ends with "/" + that name.
bool IsCompanyDataEntry(const QString& entryName, const QString& dataFileName);

int CountCompaniesInBackup(const QString& archive, const QString& dataFileName);

// The kind of archive, from where its company data files sit: at the top for
// one company, one folder down for all companies.
BackupKind BackupKindOf(const QStringList& entryNames, const QString& dataFileName);

// Checks a company data file held in memory: readable head, known version,
// right CRC. Throws with the user text otherwise.
void CheckCompanyDataBytes(const QByteArray& bytes, const QString& name);

// name, or name with 1, 2, 3... before its extension, whichever is free first.
QString UniqueFileName(const QString& name);

// The archive name for a backup into folder made on day.
QString BackupArchiveName(const QString& folder, const QString& programName, const QDate& day);

// The mode for an archive of these files: read and write for its owner,
// read for the group or for everyone only when every file allows it.
unsigned ArchiveModeFor(const QStringList& files);

} // namespace qm
