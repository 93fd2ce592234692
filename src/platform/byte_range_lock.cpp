/*
 * Keeps named locks as single bytes of a shared file, using Linux open-file-description locks. A
 * file is opened or created first, then bytes are locked and unlocked on its descriptor, and
 * closing it gives them all up. The set of held offsets mirrors what the system holds for this
 * descriptor and supplies the answers that fcntl itself would not give.
 */
#include "platform/byte_range_lock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

// Asks without waiting: F_OFD_SETLK returns at once when another holder has the byte. A call
// broken off by a signal is repeated, and on failure errno is left for the caller.
int lockByte(int fd, qint64 offset, short type)
{
    struct flock request{};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = offset;
    request.l_len = 1;
    request.l_pid = 0; // must be 0 for open-file-description locks
    int rc;
    do
        rc = ::fcntl(fd, F_OFD_SETLK, &request);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// Every workstation that shares the folder takes its locks in this file, and
// a lock needs the file open for writing: the folder's group can read and
// write it whatever the umask, and no one else can open it.
void shareWithFolderGroup(int fd, const QString& fileName)
{
    struct stat folder{};
    struct stat made{};
    if (::stat(QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(), &folder) == 0 &&
        ::fstat(fd, &made) == 0 && made.st_gid != folder.st_gid)
        (void)::fchown(fd, uid_t(-1), folder.st_gid); // only a member of that group can
    // The mode is read again because a change of group can alter it. A file made under umask 077
    // has 0600 and becomes 0660.
    if (::fstat(fd, &made) == 0)
        (void)::fchmod(fd, (made.st_mode & 0770) | S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP);
}

} // namespace

ByteRangeLockFile::~ByteRangeLockFile()
{
    close();
}

void ByteRangeLockFile::setError(int code)
{
    errorCode_ = code;
    errorText_ = QString::fromLocal8Bit(std::strerror(code));
}

bool ByteRangeLockFile::open(const QString& fileName)
{
    close();
    const QByteArray path = QFile::encodeName(fileName);
    // The second round is for a file that another process creates between the two open calls: the
    // exclusive create then fails with EEXIST and the file is opened as an existing one.
    for (int round = 0; round < 2 && fd_ < 0; ++round) {
        fd_ = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd_ >= 0 || errno != ENOENT)
            break;
        const int created = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
        if (created < 0) {
            if (errno == EEXIST)
                continue; // another process made it first: open theirs
            break;
        }
        shareWithFolderGroup(created, fileName);
        static constexpr char zeros[7] = {};
        const bool written = ::write(created, zeros, sizeof zeros) == ssize_t(sizeof zeros);
        // Kept before close and unlink can overwrite errno. EIO is used when a short write left no
        // error number.
        const int writeError = errno;
        if (!written) {
            ::close(created);
            ::unlink(path.constData());
            setError(writeError ? writeError : EIO);
            return false;
        }
        fd_ = created;
    }
    if (fd_ < 0) {
        setError(errno);
        return false;
    }
    fileName_ = fileName;
    return true;
}

void ByteRangeLockFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    // Closing the descriptor drops its locks in the system, so the set must be emptied with it.
    held_.clear();
}

ByteRangeLockFile::Attempt ByteRangeLockFile::lock(qint64 offset)
{
    if (fd_ < 0) {
        setError(EBADF);
        return Attempt::Failed;
    }
    // The system would grant a second lock on a byte this descriptor already holds, so the refusal
    // has to come from the set.
    if (held_.contains(offset))
        return Attempt::Busy;
    if (lockByte(fd_, offset, F_WRLCK) == 0) {
        held_.insert(offset);
        return Attempt::Taken;
    }
    // Either number can mean that another holder has the byte, which is an ordinary answer and
    // sets no error.
    if (errno == EAGAIN || errno == EACCES)
        return Attempt::Busy;
    setError(errno);
    return Attempt::Failed;
}

ByteRangeLockFile::Attempt ByteRangeLockFile::unlock(qint64 offset)
{
    if (fd_ < 0) {
        setError(EBADF);
        return Attempt::Failed;
    }
    // Unlocking a free byte succeeds in the system, so the set is what tells that it was not held.
    if (!held_.contains(offset))
        return Attempt::Busy;
    if (lockByte(fd_, offset, F_UNLCK) != 0) {
        setError(errno);
        return Attempt::Failed;
    }
    held_.remove(offset);
    return Attempt::Taken;
}

} // namespace qm
