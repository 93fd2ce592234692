#pragma once

// The company data file on disk: read whole, and written whole so that there
// is never a moment without one complete, readable company.

#include "core/exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace qm {

// A save whose new ".DB" took the company's name, after which a step failed:
// the file holds what was saved, though the disk did not confirm all of it.
// Whoever saved keeps in memory what it saved, as the file has it.
class ESavedWithFault : public Exception
{
  public:
    using Exception::Exception;
};

// The files of one company's save, all in the company's folder.
struct CompanyFileNames
{
    QString data;   // ".DB", the company
    QString backup; // ".BAK", the generation before
    QString temp;   // ".$$$", the new file while it is written
    QString tilde;  // ".DB~", left by a restore
};

// A file step that failed: the message names the file and the step, reason()
// is the system's words alone ("No space left on device").
class FileStepError : public Exception
{
  public:
    FileStepError(QString message, QString reason);
    const QString& reason() const { return reason_; }

  private:
    QString reason_;
};

// Where a file being written takes its bytes, in pieces as they are made and
// in the order of the file. Raises qm::Exception with the system's reason
// when a write fails.
class FileSink
{
  public:
    virtual ~FileSink() = default;
    virtual void put(QByteArrayView bytes) = 0;
    // Writes over bytes put already, from the file's start on (a header
    // worked out once the rest is written).
    virtual void putAt(qint64 at, QByteArrayView bytes) = 0;
};

// Makes a file's content into the sink it is given.
using FileContent = std::function<void(FileSink&)>;

// The file-system steps of a save. Each raises qm::Exception with the
// system's reason when it fails. Tests replace single steps to make them fail.
class CompanyFileSystem
{
  public:
    virtual ~CompanyFileSystem() = default;

    virtual bool exists(const QString& path);
    // Makes the file afresh, writes every byte and flushes it to the disk
    // before returning. Whatever stood at the name is removed first and the
    // new file is created exclusively, so a planted link is never written
    // through. The file takes the mode and group of like when that is a
    // file, otherwise what the umask and the folder give; never writable by
    // every user.
    virtual void writeSynced(const QString& path, QByteArrayView bytes, const QString& like = {});
    // The same for content made while it is written. Here it is gathered and
    // written whole by writeSynced; the disk's file system (DiskFileSystem)
    // writes each piece as it comes, so the file is never held whole.
    virtual void writeSyncedFrom(const QString& path, const FileContent& content, const QString& like = {});
    // A second name for a file's content: a hard link where the file system
    // has them, otherwise a flushed copy. An existing target is replaced.
    virtual void duplicate(const QString& from, const QString& to);
    // The hard link duplicate tries first; false when it cannot be made (some
    // shared folders have none), and duplicate then copies.
    virtual bool hardLink(const QString& from, const QString& to);
    // Atomically replaces the target when it exists.
    virtual void rename(const QString& from, const QString& to);
    virtual void remove(const QString& path);
    // Makes the renames in the folder durable.
    virtual void syncFolder(const QString& folder);
};

// The file-system steps of a save as the program takes them: content made
// while it is written goes to the file piece by piece.
class DiskFileSystem : public CompanyFileSystem
{
  public:
    void writeSyncedFrom(const QString& path, const FileContent& content, const QString& like = {}) override;
};

// The whole file; raises "Error loading %s" when it cannot be read.
QByteArray ReadCompanyFile(const QString& fileName);

// Writes the bytes as the company's new ".DB":
//  1. the ".$$$" file, flushed to the disk, with the mode and group of the
//     ".DB" it replaces ("Error saving %s" with the ".DB" and the reason);
//  2. a new ".BAK" prepared from the current ".DB" beside the old one;
//  3. ".$$$" renamed over ".DB", which is replaced in one step;
//  4. the prepared ".BAK" renamed over the old ".BAK";
//  5. the folder flushed, and a ".DB~" left by a restore deleted.
// When there is no ".DB" yet, an existing ".BAK" is kept: it may be the last
// good copy. A failure in steps 1 to 4 raises and leaves ".DB" and ".BAK" as
// they were, with no ".$$$" behind. A failure once the new ".DB" is in place
// that cannot be taken back (the old ".DB" cannot be put back in 4, the
// folder flush or the deletion in 5) raises ESavedWithFault.
// progress, when given, hears 75, 80, 90 and 95 as the steps go by.
void WriteCompanyFiles(const CompanyFileNames& names, QByteArrayView bytes, CompanyFileSystem& fs,
                       const std::function<void(int)>& progress = {});
// The same with the new company made while step 1 writes it; an error the
// content raises fails step 1.
void WriteCompanyFiles(const CompanyFileNames& names, const FileContent& content, CompanyFileSystem& fs,
                       const std::function<void(int)>& progress = {});

// Replaces one file in one step (written beside it, then renamed over it),
// keeping its mode and group; "Error saving %s" with the file and the reason.
void ReplaceFileAtomically(const QString& fileName, QByteArrayView bytes, CompanyFileSystem& fs);

// The name under which a save prepares the next ".BAK".
QString PreparedBackupName(const CompanyFileNames& names);

} // namespace qm
