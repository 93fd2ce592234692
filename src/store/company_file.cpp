#include "store/company_file.h"

#include "core/exception.h"
#include "platform/whole_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Closes a descriptor on every way out.
class Fd
{
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closing can report a late write error (network file systems).
    int close()
    {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

void writeAll(int fd, const char* data, qint64 size, const QString& path)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileStepError(QStringLiteral("Cannot write %1: %2").arg(path, reason(errno)), reason(errno));
        }
        if (n == 0) throw FileStepError(QStringLiteral("Cannot write %1: %2").arg(path, reason(ENOSPC)), reason(ENOSPC));
        data += n;
        size -= n;
    }
}

// The name is fixed (a start that finds no ".DB" looks for it), so whatever
// stands there is removed first and the file is then made afresh: a link
// planted at the name is dropped, never written through.
int createReplacing(const QString& path, const QString& like)
{
    const QByteArray name = native(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::unlink(name.constData()) != 0 && errno != ENOENT) return -1;
        const int fd = createFileExclusively(path, like);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The pieces go straight to the descriptor; putAt writes over the start.
class DescriptorSink : public FileSink
{
  public:
    DescriptorSink(int fd, const QString& path) : fd_(fd), path_(path) {}
    void put(QByteArrayView bytes) override
    {
        writeAll(fd_, bytes.data(), bytes.size(), path_);
        written_ += bytes.size();
    }
    void putAt(qint64 at, QByteArrayView bytes) override
    {
        if (at < 0 || at + bytes.size() > written_)
            throw FileStepError(QStringLiteral("Cannot write %1: %2").arg(path_, reason(EINVAL)), reason(EINVAL));
        const char* data = bytes.data();
        qint64 size = bytes.size();
        while (size > 0) {
            const ssize_t n = ::pwrite(fd_, data, size_t(size), off_t(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int error = n < 0 ? errno : ENOSPC;
                throw FileStepError(QStringLiteral("Cannot write %1: %2").arg(path_, reason(error)), reason(error));
            }
            data += n;
            size -= n;
            at += n;
        }
    }

  private:
    int fd_;
    const QString& path_;
    qint64 written_ = 0;
};

// The pieces gathered into one run of bytes.
class GatheringSink : public FileSink
{
  public:
    void put(QByteArrayView bytes) override { bytes_.append(bytes); }
    void putAt(qint64 at, QByteArrayView bytes) override
    {
        if (at < 0 || at + bytes.size() > bytes_.size())
            throw Exception(QStringLiteral("A write past the end of what was written"));
        std::memcpy(bytes_.data() + at, bytes.data(), size_t(bytes.size()));
    }
    const QByteArray& bytes() const { return bytes_; }

  private:
    QByteArray bytes_;
};

void writeFileSynced(const QString& path, QByteArrayView bytes, const QString& like)
{
    Fd fd(createReplacing(path, like));
    if (fd.get() < 0)
        throw FileStepError(QStringLiteral("Cannot create %1: %2").arg(path, reason(errno)), reason(errno));
    writeAll(fd.get(), bytes.data(), bytes.size(), path);
    if (::fsync(fd.get()) != 0)
        throw FileStepError(QStringLiteral("Cannot write %1: %2").arg(path, reason(errno)), reason(errno));
    if (fd.close() != 0)
        throw FileStepError(QStringLiteral("Cannot write %1: %2").arg(path, reason(errno)), reason(errno));
}

// The system's words of a failed step, for a message that names the file the
// user knows rather than our temporary one.
QString reasonOf(const Exception& e)
{
    if (const auto* step = dynamic_cast<const FileStepError*>(&e)) return step->reason();
    return e.message();
}

void removeQuietly(CompanyFileSystem& fs, const QString& path)
{
    try {
        if (!path.isEmpty() && fs.exists(path)) fs.remove(path);
    } catch (const Exception&) {
        // Only a leftover of our own; the error being reported matters more.
    }
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

bool CompanyFileSystem::exists(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(native(path).constData(), &st) == 0;
}

FileStepError::FileStepError(QString message, QString reason)
    : Exception(std::move(message)), reason_(std::move(reason))
{
}

void CompanyFileSystem::writeSynced(const QString& path, QByteArrayView bytes, const QString& like)
{
    writeFileSynced(path, bytes, like);
}

void CompanyFileSystem::writeSyncedFrom(const QString& path, const FileContent& content, const QString& like)
{
    GatheringSink sink;
    content(sink);
    writeSynced(path, sink.bytes(), like);
}

void DiskFileSystem::writeSyncedFrom(const QString& path, const FileContent& content, const QString& like)
{
    Fd fd(createReplacing(path, like));
    if (fd.get() < 0)
        throw FileStepError(QStringLiteral("Cannot create %1: %2").arg(path, reason(errno)), reason(errno));
    DescriptorSink sink(fd.get(), path);
    content(sink);
    if (::fsync(fd.get()) != 0)
        throw FileStepError(QStringLiteral("Cannot write %1: %2").arg(path, reason(errno)), reason(errno));
    if (fd.close() != 0)
        throw FileStepError(QStringLiteral("Cannot write %1: %2").arg(path, reason(errno)), reason(errno));
}

void CompanyFileSystem::duplicate(const QString& from, const QString& to)
{
    const QByteArray target = native(to);
    if (::unlink(target.constData()) != 0 && errno != ENOENT)
        throw Exception(QStringLiteral("Cannot delete %1: %2").arg(to, reason(errno)));
    if (hardLink(from, to)) return;
    // No hard links here: a flushed copy does the same.
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
    const QByteArray content = source.readAll();
    if (source.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
    writeFileSynced(to, content, from);
}

bool CompanyFileSystem::hardLink(const QString& from, const QString& to)
{
    return ::link(native(from).constData(), native(to).constData()) == 0;
}

void CompanyFileSystem::rename(const QString& from, const QString& to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        throw FileStepError(QStringLiteral("Cannot rename %1 to %2, %3").arg(from, to, reason(errno)), reason(errno));
}

void CompanyFileSystem::remove(const QString& path)
{
    if (::unlink(native(path).constData()) != 0)
        throw Exception(QStringLiteral("Cannot delete %1: %2").arg(path, reason(errno)));
}

void CompanyFileSystem::syncFolder(const QString& folder)
{
    Fd fd(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        throw FileStepError(QStringLiteral("Cannot write %1: %2").arg(folder, reason(errno)), reason(errno));
}

QByteArray ReadCompanyFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Error loading %1").arg(fileName));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Error loading %1").arg(fileName));
    return bytes;
}

QString PreparedBackupName(const CompanyFileNames& names)
{
    return names.backup + QStringLiteral(".new");
}

namespace {

QString savedWithFault(const CompanyFileNames& names, const Exception& e)
{
    return QStringLiteral("%1 was saved, but the disk did not confirm it: %2").arg(names.data, e.message());
}

} // namespace

namespace {

void writeCompanyFiles(const CompanyFileNames& names, const std::function<void()>& writeTemp, CompanyFileSystem& fs,
                       const std::function<void(int)>& progress)
{
    auto report = [&](int percent) {
        if (progress) progress(percent);
    };

    // 1. The new company, complete on the disk before anything else moves.
    try {
        writeTemp();
    } catch (const Exception& e) {
        removeQuietly(fs, names.temp);
        throw Exception(QStringLiteral("Error saving %1: %2").arg(names.data, reasonOf(e)));
    } catch (...) {
        // Whatever stopped the content (memory, for one), no half file stays.
        removeQuietly(fs, names.temp);
        throw;
    }

    // 2. The current ".DB" under a second name; the old ".BAK" stays until the
    //    new ".DB" is in place.
    report(75);
    const QString preparedBackup = PreparedBackupName(names);
    bool haveBackup = false;
    try {
        if (fs.exists(names.data)) {
            fs.duplicate(names.data, preparedBackup);
            haveBackup = true;
        }
    } catch (const Exception& e) {
        removeQuietly(fs, preparedBackup);
        removeQuietly(fs, names.temp);
        throw Exception(
            QStringLiteral("Cannot rename %1 to %2, %3").arg(names.data, names.backup, e.message()));
    }

    // 3. The new file takes the company's name in one step.
    report(80);
    try {
        fs.rename(names.temp, names.data);
    } catch (const Exception&) {
        removeQuietly(fs, preparedBackup);
        removeQuietly(fs, names.temp);
        throw;
    }

    // 4. The previous generation becomes the ".BAK". When that fails the old
    //    ".DB" is put back, so the files are as they were before the save.
    report(90);
    if (haveBackup) {
        try {
            fs.rename(preparedBackup, names.backup);
        } catch (const Exception& e) {
            try {
                fs.rename(preparedBackup, names.data);
            } catch (const Exception&) {
                // The new ".DB" stays; it is complete, so the company is readable.
                throw ESavedWithFault(savedWithFault(names, e));
            }
            throw;
        }
    }

    // 5. Make the renames durable, then drop what a restore left behind.
    try {
        fs.syncFolder(folderOf(names.data));
    } catch (const Exception& e) {
        throw ESavedWithFault(savedWithFault(names, e));
    }
    report(95);
    try {
        if (!names.tilde.isEmpty() && fs.exists(names.tilde)) fs.remove(names.tilde);
    } catch (const Exception& e) {
        throw ESavedWithFault(savedWithFault(names, e));
    }
}

} // namespace

void WriteCompanyFiles(const CompanyFileNames& names, QByteArrayView bytes, CompanyFileSystem& fs,
                       const std::function<void(int)>& progress)
{
    writeCompanyFiles(names, [&] { fs.writeSynced(names.temp, bytes, names.data); }, fs, progress);
}

void WriteCompanyFiles(const CompanyFileNames& names, const FileContent& content, CompanyFileSystem& fs,
                       const std::function<void(int)>& progress)
{
    writeCompanyFiles(names, [&] { fs.writeSyncedFrom(names.temp, content, names.data); }, fs, progress);
}

void ReplaceFileAtomically(const QString& fileName, QByteArrayView bytes, CompanyFileSystem& fs)
{
    const QString temp = fileName + QStringLiteral(".$$$");
    try {
        fs.writeSynced(temp, bytes, fileName);
    } catch (const Exception& e) {
        removeQuietly(fs, temp);
        throw Exception(QStringLiteral("Error saving %1: %2").arg(fileName, reasonOf(e)));
    }
    try {
        fs.rename(temp, fileName);
    } catch (const Exception& e) {
        removeQuietly(fs, temp);
        throw Exception(QStringLiteral("Error saving %1: %2").arg(fileName, reasonOf(e)));
    }
    fs.syncFolder(folderOf(fileName));
}

} // namespace qm
