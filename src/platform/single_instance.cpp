/*
 * Turns a lock on one byte of a file into a single-instance test. The constructor just builds the
 * path; acquire() opens the file and keeps its descriptor while the lock is held, and release() or
 * the destructor closes it. The file itself stays on disk.
 */
#include "platform/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qm {

SingleInstance::SingleInstance(QString name, QString folder)
{
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    fileName_ = folder + u'/' + name + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    release();
}

bool SingleInstance::acquire()
{
    if (fd_ >= 0)
        return true;
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    const int fd = ::open(QFile::encodeName(fileName_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // F_OFD_SETLK needs l_pid to be 0, which the braces ensure.
    struct flock request{};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 1;
    int rc;
    // The lock belongs to this open file, not to the process, so a second object in the same
    // process is refused too.
    do
        rc = ::fcntl(fd, F_OFD_SETLK, &request);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void SingleInstance::release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace qm
