#pragma once

// Writing a file whole: the new content goes to a temporary file beside the
// target, every write, the flush to the disk and the close are checked, and
// only then does the file take the target's name in one step. Any failure
// removes the temporary file and leaves the target as it was, and the caller
// is told the system's reason ("No space left on device").
//
// The temporary file is created exclusively under a name of its own and never
// through a link, so a name planted in a shared folder cannot redirect the
// write. The new file keeps the mode and group of the file it replaces (a
// new file gets what the umask and the folder give), and is never writable by
// every user.

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <functional>

namespace qm {

// The steps of a whole-file write, in their order.
enum class WholeFileStep { Create, Write, Flush, Rename, SyncFolder };

// The outcome of writeFileWhole: empty reason when the file is in place.
struct WholeFileResult
{
    int error = 0;      // errno of the step that failed
    WholeFileStep step = WholeFileStep::Create;
    QString reason;     // the system's words for error

    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }
};

// A device that writes the file whole. Write to it like any device (a
// QPdfWriter or QTextStream may sit on it); nothing takes the file's name
// until commit() has flushed everything. A writer dropped without commit()
// removes its temporary file. The first failing write is remembered, so a
// writer on top that ignores write errors still sees commit() fail.
class WholeFileWriter : public QIODevice
{
  public:
    explicit WholeFileWriter(QString fileName, QObject* parent = nullptr);
    ~WholeFileWriter() override;

    const QString& fileName() const { return fileName_; }

    // Creates the temporary file; mode must be WriteOnly (Text not allowed).
    bool open(OpenMode mode = WriteOnly) override;
    // Flushes, closes and renames over the target, then flushes the folder.
    // False with errorString() set to the system's reason when any step,
    // including an earlier write, failed; the target is then untouched.
    [[nodiscard]] bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();
    void close() override;
    bool isSequential() const override { return true; }

    // The result of the write so far (of commit() once it ran).
    const WholeFileResult& result() const { return result_; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

  private:
    bool fail(WholeFileStep step, int error);
    void removeTemporary();

    QString fileName_;
    QString tempName_;
    int fd_ = -1;
    WholeFileResult result_;
};

// Writes the bytes as the file's whole content (see WholeFileWriter).
[[nodiscard]] WholeFileResult writeFileWhole(const QString& fileName, QByteArrayView bytes);

// Creates a new file at path for writing, failing when anything (a file or a
// link) stands there already, and without following a link. It gets the mode
// and group of like when like names a regular file, otherwise what the umask
// and the folder give; in either case without write access for every user.
// Returns the descriptor, or -1 with errno set.
int createFileExclusively(const QString& path, const QString& like);

// Reads length bytes of the open file fd from offset on into into, going on
// after interrupted and partial reads; the number read. Fewer than length
// were read when the file ends first (error is then 0) or the system refused
// (error is then its errno).
qint64 readFileAt(int fd, qint64 offset, char* into, qint64 length, int& error);

// Tests make a chosen step fail: the function answers the errno the step
// fails with, or 0 to let it run. An empty function removes the fault.
using WholeFileFault = std::function<int(WholeFileStep step, const QString& fileName)>;
void setWholeFileFault(WholeFileFault fault);

} // namespace qm
