#include "store/restore_commit.h"

#include "core/exception.h"
#include "settings/debug_trace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

RestoreStepHook& stepHook()
{
    static RestoreStepHook hook;
    return hook;
}

void step(const QString& name)
{
    if (stepHook())
        stepHook()(name);
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString reasonText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString withSlash(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

QString parentOf(const QString& path)
{
    return QFileInfo(QDir::cleanPath(path)).absolutePath();
}

bool present(const QString& path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

bool isRealFolder(const QString& path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes what a rename or a link did reach the disk before the next step
// counts on it.
void syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// A restored file goes where the company's files already live: it takes the
// mode and group of the file it replaces, or else of its folder (without the
// folder's search bits). Nothing it writes is writable by everyone. A group
// the user does not belong to stays the file's own.
void takeModeAndGroup(const QString& file, const QString& like, bool likeIsFolder)
{
    struct stat st;
    if (::stat(native(like).constData(), &st) != 0)
        return;
    mode_t mode = likeIsFolder ? (st.st_mode & 0666) : (st.st_mode & 0777);
    mode &= ~mode_t(S_IWOTH);
    (void)::chown(native(file).constData(), uid_t(-1), st.st_gid);
    (void)::chmod(native(file).constData(), mode);
}

struct Manifest
{
    QStringList cleared; // relative to the destination
    QString keep;        // relative to the destination; may be empty
};

Manifest readManifest(const QString& fileName)
{
    Manifest manifest;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1String("clear\t")))
            manifest.cleared << line.mid(6);
        else if (line.startsWith(QLatin1String("keep\t")))
            manifest.keep = line.mid(5);
    }
    return manifest;
}

// One swap, step by step. Every step is a rename, a link or a new folder,
// each done in one system call, and each is kept so that a failure can undo
// them in the reverse order. Each step is also skipped when it was done
// already, so the swap can run again over one that was stopped.
class Swap
{
public:
    Swap(const QString& dest, const QString& staging)
        : dest_(withSlash(dest)), staging_(withSlash(staging)),
          aside_(staging_ + QLatin1String(RestoreAsideName) + u'/')
    {
    }

    bool finished() const { return present(staging_ + QLatin1String(RestoreDoneName)); }

    void run()
    {
        if (!finished()) {
            putIn(readManifest(staging_ + QLatin1String(RestoreReadyName)));
            step(QStringLiteral("done"));
            const QString ready = staging_ + QLatin1String(RestoreReadyName);
            const QString doneName = staging_ + QLatin1String(RestoreDoneName);
            if (::rename(native(ready).constData(), native(doneName).constData()) != 0)
                throw Exception(QStringLiteral("Cannot write %1: %2").arg(doneName, reasonText(errno)));
            syncFolder(staging_);
        }
        // The restore is whole from here on; what is left is tidying.
        done_.clear();
        try {
            cleanUp();
        } catch (const std::exception& e) {
            DebugMsg(QStringLiteral("A restore's old files stay in %1: %2").arg(staging_, QString::fromUtf8(e.what())));
        }
    }

    // Deletes the old files and the staging folder once the new files are in.
    void cleanUp()
    {
        step(QStringLiteral("clean up"));
        if (!QDir(aside_).removeRecursively())
            DebugMsg(QStringLiteral("The old files of a restore could not all be deleted from %1").arg(aside_));
        if (!QDir(staging_).removeRecursively())
            DebugMsg(QStringLiteral("The staging folder %1 could not be deleted").arg(staging_));
    }

    // Puts back what this run did. Empty when everything is as it was, else
    // the first thing that could not be put back.
    QString undo() noexcept
    {
        QString failure;
        auto note = [&failure](const QString& text) {
            if (failure.isEmpty())
                failure = text;
        };
        for (qsizetype i = done_.size() - 1; i >= 0; --i) {
            const Done& d = done_[i];
            if (d.kind == Kind::MadeFolder) {
                if (::rmdir(native(d.to).constData()) != 0 && errno != ENOENT)
                    note(QStringLiteral("Cannot remove the folder %1: %2").arg(d.to, reasonText(errno)));
                continue;
            }
            if (::rename(native(d.to).constData(), native(d.from).constData()) != 0)
                note(QStringLiteral("Cannot move %1 back to %2: %3").arg(d.to, d.from, reasonText(errno)));
        }
        done_.clear();
        return failure;
    }

private:
    enum class Kind { MadeFolder, Moved };
    struct Done
    {
        Kind kind;
        QString from;
        QString to;
    };

    void putIn(const Manifest& manifest)
    {
        const QString keep = manifest.keep.isEmpty() ? QString() : QDir::cleanPath(dest_ + manifest.keep);
        for (qsizetype i = 0; i < manifest.cleared.size(); ++i) {
            const QString folder = QDir::cleanPath(dest_ + manifest.cleared[i]);
            const QString aside = aside_ + QStringLiteral("folders/") + QString::number(i);
            if (isRealFolder(folder) && !present(aside)) {
                makePath(aside_ + QStringLiteral("folders"));
                move(folder, aside, QStringLiteral("Cannot move the folder %1 aside: %2").arg(folder));
            }
            // The archive being restored may lie in a folder that goes; it stays.
            if (!keep.isEmpty() && keep.startsWith(folder + u'/')) {
                const QString kept = aside + keep.mid(folder.size());
                if (present(kept) && !present(keep)) {
                    makePath(parentOf(keep));
                    move(kept, keep, QStringLiteral("Cannot move %1 back: %2").arg(keep));
                }
            }
        }

        QStringList files;
        QStringList folders;
        QDirIterator it(staging_, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(staging_.size());
            if (relative.startsWith(QLatin1String(RestorePrefix)))
                continue;
            if (isRealFolder(path))
                folders << relative;
            else
                files << relative;
        }
        files.sort();
        folders.sort();

        QSet<QString> touched{dest_};
        for (const QString& relative : files) {
            const QString from = staging_ + relative;
            const QString target = dest_ + relative;
            const QString aside = aside_ + QStringLiteral("files/") + relative;
            makePath(parentOf(target));
            const bool replaces = present(target) && !isRealFolder(target);
            if (replaces && !present(aside)) {
                makePath(parentOf(aside));
                step(QStringLiteral("aside ") + relative);
                // A second name keeps the old file while the new one replaces
                // it in one step; where the file system has no links, the old
                // file moves aside and the name is free for a moment.
                if (::link(native(target).constData(), native(aside).constData()) == 0) {
                    done_.append({Kind::Moved, target, aside});
                } else if (errno == EPERM || errno == EXDEV || errno == ENOTSUP || errno == EOPNOTSUPP ||
                           errno == EMLINK || errno == ENOSYS) {
                    move(target, aside, QStringLiteral("Cannot move %1 aside: %2").arg(target));
                } else {
                    throw Exception(QStringLiteral("Cannot move %1 aside: %2").arg(target, reasonText(errno)));
                }
            }
            takeModeAndGroup(from, replaces ? target : parentOf(target), !replaces);
            move(from, target, QStringLiteral("Cannot replace %1: %2").arg(target));
            touched.insert(parentOf(target));
        }
        for (const QString& relative : folders)
            makePath(dest_ + relative);
        for (const QString& folder : touched)
            syncFolder(folder);
    }

    void move(const QString& from, const QString& to, const QString& failure)
    {
        step(QStringLiteral("move ") + from);
        if (::rename(native(from).constData(), native(to).constData()) != 0)
            throw Exception(failure.arg(reasonText(errno)));
        done_.append({Kind::Moved, from, to});
    }

    // Creates the missing folders of a path, each with the mode and group of
    // the folder it is made in.
    void makePath(const QString& folder)
    {
        QStringList missing;
        QString path = QDir::cleanPath(folder);
        while (!present(path)) {
            missing.prepend(path);
            const QString up = parentOf(path);
            if (up == path)
                break;
            path = up;
        }
        for (const QString& made : missing) {
            step(QStringLiteral("folder ") + made);
            struct stat parent;
            const bool known = ::stat(native(parentOf(made)).constData(), &parent) == 0;
            const mode_t mode = known ? mode_t(parent.st_mode & 02777 & ~S_IWOTH) : mode_t(0700);
            if (::mkdir(native(made).constData(), mode & 0777) != 0)
                throw Exception(QStringLiteral("Cannot create the folder %1: %2").arg(made, reasonText(errno)));
            if (!made.startsWith(staging_))
                done_.append({Kind::MadeFolder, QString(), made});
            if (known) {
                (void)::chown(native(made).constData(), uid_t(-1), parent.st_gid);
                (void)::chmod(native(made).constData(), mode);
            }
        }
    }

    QString dest_;
    QString staging_;
    QString aside_;
    QList<Done> done_;
};

} // namespace

void SetRestoreStepHook(RestoreStepHook hook)
{
    stepHook() = std::move(hook);
}

void MarkRestoreStaged(const QString& dest, const QString& staging, const QStringList& clearedFolders,
                       const QString& keep)
{
    const QDir destDir(QDir::cleanPath(dest));
    QByteArray text;
    for (const QString& folder : clearedFolders)
        text += "clear\t" + destDir.relativeFilePath(QDir::cleanPath(folder)).toUtf8() + '\n';
    if (!keep.isEmpty())
        text += "keep\t" + destDir.relativeFilePath(QDir::cleanPath(keep)).toUtf8() + '\n';

    // Written under another name and renamed, so the marker is there whole or
    // not at all.
    const QString folder = withSlash(staging);
    const QString marker = folder + QLatin1String(RestoreReadyName);
    const QString partial = marker + QStringLiteral(".part");
    step(QStringLiteral("mark"));
    const int fd = ::open(native(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(marker, reasonText(errno)));
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            throw Exception(QStringLiteral("Cannot write %1: %2").arg(marker, reasonText(error)));
        }
        written += n;
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(marker, reasonText(error)));
    }
    ::close(fd);
    if (::rename(native(partial).constData(), native(marker).constData()) != 0)
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(marker, reasonText(errno)));
    syncFolder(folder);
}

void CommitRestore(const QString& dest, const QString& staging)
{
    Swap swap(dest, staging);
    try {
        swap.run();
    } catch (const std::exception& e) {
        const QString failure = QString::fromUtf8(e.what());
        const QString undone = swap.undo();
        if (undone.isEmpty()) {
            // Unmarked first: a stop while the folder is deleted leaves a
            // staging the next start only removes.
            QFile::remove(withSlash(staging) + QLatin1String(RestoreReadyName));
            QDir(staging).removeRecursively();
            throw Exception(failure + QStringLiteral("\r\rNothing has been restored: the files are as they were."));
        }
        throw Exception(failure + QStringLiteral("\r\rThe files could not all be put back (") + undone +
                        QStringLiteral("). The restore will be finished when the program next starts."));
    }
}

QStringList FinishInterruptedRestore(const QString& dest, const QString& staging)
{
    Swap swap(dest, staging);
    const QString where = QDir::toNativeSeparators(QDir::cleanPath(dest));
    if (swap.finished()) {
        // Every new file was in place; only old files were left to delete.
        swap.cleanUp();
        return {};
    }
    try {
        swap.run();
    } catch (const std::exception& e) {
        // Nothing is undone here: the files the stopped run put in place are
        // the restore's, and the old ones stay aside in the staging folder.
        return {QStringLiteral("A restore into %1 was stopped before it ended, and it could not be finished now:"
                               "\r%2\r\rThe files of the restore and the files it replaces are kept in %3.")
                    .arg(where, QString::fromUtf8(e.what()), QDir::toNativeSeparators(QDir::cleanPath(staging)))};
    }
    return {QStringLiteral("A restore into %1 was stopped before it ended. It has now been finished: the "
                           "restored files are in place.")
                .arg(where)};
}

bool IsMarkedRestore(const QString& staging)
{
    const QString folder = withSlash(staging);
    return present(folder + QLatin1String(RestoreReadyName)) || present(folder + QLatin1String(RestoreDoneName));
}

} // namespace qm
