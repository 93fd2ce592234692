#include "platform/whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

WholeFileFault& fault()
{
    static WholeFileFault f;
    return f;
}

// The errno a test wants this step to fail with, or 0.
int injected(WholeFileStep step, const QString& fileName)
{
    return fault() ? fault()(step, fileName) : 0;
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A name beside the target that no one can guess; the ".$$$" ending marks it
// as a file being written, which a backup leaves out.
QString temporaryNameFor(const QString& fileName)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 8; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return fileName + u'.' + suffix + QStringLiteral(".$$$");
}

// A write that was stopped (the program killed, the machine off) leaves its
// temporary file beside the target. The start clears the company folders; in
// any other folder (an export's, a letter's) the next write of the same file
// clears it. One changed in the last minutes may be another workstation's
// write still running, and is left to a later write.
void removeStoppedWritesOf(const QString& fileName)
{
    const QFileInfo target(fileName);
    const QDateTime stale = QDateTime::currentDateTime().addSecs(-5 * 60);
    const QDir folder = target.absoluteDir();
    const QStringList names =
        folder.entryList({target.fileName() + QStringLiteral(".*.$$$")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString suffix = name.mid(target.fileName().size());
        // "." and eight letters or digits, then ".$$$": the name this file makes.
        if (suffix.size() != 13)
            continue;
        bool ours = true;
        for (int i = 1; i < 9; ++i)
            ours &= suffix[i].isLetterOrNumber() && suffix[i].unicode() < 128;
        const QFileInfo info(folder.filePath(name));
        if (ours && !info.isSymLink() && info.lastModified() < stale)
            QFile::remove(info.filePath());
    }
}

bool syncFolderOf(const QString& fileName, int* error)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    int rc = ::fsync(fd);
    // Some file systems cannot flush a folder; the rename is all they offer.
    if (rc != 0 && (errno == EINVAL || errno == ENOTSUP))
        rc = 0;
    *error = rc == 0 ? 0 : errno;
    ::close(fd);
    return rc == 0;
}

} // namespace

qint64 readFileAt(int fd, qint64 offset, char* into, qint64 length, int& error)
{
    error = 0;
    qint64 have = 0;
    while (have < length) {
        const ssize_t n = ::pread(fd, into + have, size_t(length - have), off_t(offset + have));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        have += n;
    }
    return have;
}

int createFileExclusively(const QString& path, const QString& like)
{
    struct stat model{};
    const bool haveModel = !like.isEmpty() && ::lstat(QFile::encodeName(like).constData(), &model) == 0
                           && S_ISREG(model.st_mode);
    // With a model the file starts no more open than the model, so what is
    // written is never readable by more users than the file it replaces.
    const mode_t start = haveModel ? (model.st_mode & 0777 & ~S_IWOTH) : 0666;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, start);
    if (fd < 0)
        return -1;
    struct stat made{};
    if (::fstat(fd, &made) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    mode_t wanted = made.st_mode & 0777 & ~S_IWOTH;
    if (haveModel) {
        // The group first: changing it may clear mode bits. Keeping the group
        // is only possible for its members; the file then has the folder's.
        if (model.st_gid != made.st_gid)
            (void)::fchown(fd, uid_t(-1), model.st_gid);
        wanted = model.st_mode & 0777 & ~S_IWOTH; // the umask may have taken some
    }
    if (wanted != (made.st_mode & 0777) || haveModel) {
        if (::fchmod(fd, wanted) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            errno = error;
            return -1;
        }
    }
    return fd;
}

void setWholeFileFault(WholeFileFault f)
{
    fault() = std::move(f);
}

WholeFileWriter::WholeFileWriter(QString fileName, QObject* parent)
    : QIODevice(parent), fileName_(std::move(fileName))
{
}

WholeFileWriter::~WholeFileWriter()
{
    cancel();
}

bool WholeFileWriter::fail(WholeFileStep step, int error)
{
    if (result_.ok()) {
        result_.error = error ? error : EIO;
        result_.step = step;
        result_.reason = reason(result_.error);
        setErrorString(result_.reason);
    }
    return false;
}

void WholeFileWriter::removeTemporary()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!tempName_.isEmpty())
        ::unlink(QFile::encodeName(tempName_).constData());
    tempName_.clear();
}

bool WholeFileWriter::open(OpenMode mode)
{
    if (isOpen() || (mode & ~(WriteOnly | Unbuffered)) != 0 || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("Unsupported open mode"));
        return false;
    }
    result_ = {};
    removeStoppedWritesOf(fileName_);
    // A unique name is almost never taken; a few tries cover the rest.
    for (int attempt = 0; attempt < 10 && fd_ < 0; ++attempt) {
        if (const int error = injected(WholeFileStep::Create, fileName_))
            return fail(WholeFileStep::Create, error);
        const QString candidate = temporaryNameFor(fileName_);
        fd_ = createFileExclusively(candidate, fileName_);
        if (fd_ >= 0)
            tempName_ = candidate;
        else if (errno != EEXIST)
            return fail(WholeFileStep::Create, errno);
    }
    if (fd_ < 0)
        return fail(WholeFileStep::Create, EEXIST);
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 WholeFileWriter::readData(char*, qint64)
{
    return -1;
}

qint64 WholeFileWriter::writeData(const char* data, qint64 size)
{
    if (fd_ < 0 || !result_.ok())
        return -1;
    const qint64 total = size;
    while (size > 0) {
        if (const int error = injected(WholeFileStep::Write, fileName_)) {
            fail(WholeFileStep::Write, error);
            return -1;
        }
        const ssize_t n = ::write(fd_, data, size_t(std::min<qint64>(size, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(WholeFileStep::Write, errno);
            return -1;
        }
        if (n == 0) {
            fail(WholeFileStep::Write, ENOSPC);
            return -1;
        }
        data += n;
        size -= n;
    }
    return total;
}

bool WholeFileWriter::commit()
{
    if (!isOpen() || fd_ < 0) {
        if (result_.ok())
            fail(WholeFileStep::Create, EBADF);
        cancel();
        return false;
    }
    bool ok = result_.ok();
    if (ok) {
        int error = injected(WholeFileStep::Flush, fileName_);
        if (!error && ::fsync(fd_) != 0)
            error = errno;
        // Closing can report a late write error (network file systems).
        const int rc = ::close(fd_);
        fd_ = -1;
        if (!error && rc != 0)
            error = errno;
        if (error)
            ok = fail(WholeFileStep::Flush, error);
    }
    if (ok) {
        int error = injected(WholeFileStep::Rename, fileName_);
        if (!error && ::rename(QFile::encodeName(tempName_).constData(), QFile::encodeName(fileName_).constData()) != 0)
            error = errno;
        if (error)
            ok = fail(WholeFileStep::Rename, error);
        else
            tempName_.clear(); // it is the file now
    }
    if (ok) {
        // The file is in place, but a crash could still lose the rename: say so.
        int error = injected(WholeFileStep::SyncFolder, fileName_);
        if (error || !syncFolderOf(fileName_, &error))
            ok = fail(WholeFileStep::SyncFolder, error);
    }
    removeTemporary();
    QIODevice::close();
    return ok;
}

void WholeFileWriter::cancel()
{
    removeTemporary();
    if (isOpen())
        QIODevice::close();
}

void WholeFileWriter::close()
{
    // Closing without commit keeps the old file, as cancel() does.
    cancel();
}

WholeFileResult writeFileWhole(const QString& fileName, QByteArrayView bytes)
{
    WholeFileWriter file(fileName);
    if (file.open()) {
        if (!bytes.isEmpty())
            file.write(bytes.data(), bytes.size());
        (void)file.commit();
    }
    return file.result();
}

} // namespace qm
