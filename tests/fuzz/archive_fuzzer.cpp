// Feeds arbitrary bytes to the restore as a backup archive. A damaged or
// crafted archive must end in a clean refusal or a staged restore, never a
// crash, and never in more memory or disk than the archive can justify: the
// run's RSS limit (scripts/test) shows an entry that is read whole.
//
// The restore unpacks into a company folder inside a data folder that holds
// other companies, a settings file and a link to one of the companies. Only
// its staging folder may change: the whole data folder is looked at before
// and after, without following links, and any file, folder or link that
// appeared, went or changed anywhere else stops the run, so does a link in
// the staging folder (nothing unpacked may point elsewhere).
#include "app/backup_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace {

// What a walk sees of one name: its kind, mode and owner, and for a file its
// inode, size, time and bytes, for a link where it points. A folder's own
// times change whenever a name in it comes or goes, staging included, so
// they are left out; what came or went shows as a name of its own.
struct Seen
{
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 mtimeNs = 0;
    QByteArray content;
    bool operator==(const Seen&) const = default;
};

using Walk = std::map<QString, Seen>;

Seen look(const QString& path)
{
    Seen s;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        std::fprintf(stderr, "cannot look at %s\n", qPrintable(path));
        std::abort();
    }
    s.mode = st.st_mode;
    s.uid = st.st_uid;
    s.gid = st.st_gid;
    if (S_ISDIR(st.st_mode))
        return s;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (S_ISLNK(st.st_mode)) {
        s.content = QFile::symLinkTarget(path).toUtf8();
    } else if (S_ISREG(st.st_mode)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            s.content = f.readAll();
    }
    return s;
}

// Every name under root, the root included, except those under skip. Links
// are seen as links and never followed, so the walk ends whatever they point
// at.
Walk walk(const QString& root, const QString& skip = {})
{
    Walk w;
    w[QString()] = look(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!skip.isEmpty() && (path == skip || path.startsWith(skip + QLatin1Char('/'))))
            continue;
        w[path.mid(root.size())] = look(path);
    }
    return w;
}

void requireSame(const Walk& before, const Walk& after, const char* when)
{
    if (before == after)
        return;
    for (const auto& [name, seen] : after) {
        const auto it = before.find(name);
        if (it == before.end())
            std::fprintf(stderr, "%s: %s appeared outside the staging folder\n", when, qPrintable(name));
        else if (!(it->second == seen))
            std::fprintf(stderr, "%s: %s changed outside the staging folder\n", when, qPrintable(name));
    }
    for (const auto& [name, seen] : before)
        if (!after.count(name))
            std::fprintf(stderr, "%s: %s went from outside the staging folder\n", when, qPrintable(name));
    std::abort();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot set up %s\n", qPrintable(path));
        std::abort();
    }
}

// The data folder a restore goes into, made once: the company being
// restored, another company, a settings file and a link to the other
// company, whose files a write through the link would change.
struct DataFolder
{
    QTemporaryDir base;
    QString zipName;
    QString root;
    QString dest;
    Walk before;

    DataFolder()
    {
        if (!base.isValid()) {
            std::fprintf(stderr, "cannot make a temporary folder\n");
            std::abort();
        }
        zipName = base.filePath(QStringLiteral("fuzz.zip"));
        root = base.filePath(QStringLiteral("data"));
        dest = root + QStringLiteral("/ACME");
        writeFile(dest + QStringLiteral("/qmark.db"), "the company as it was");
        writeFile(root + QStringLiteral("/OTHER/qmark.db"), "another company");
        writeFile(root + QStringLiteral("/qmark.ini"), "[Settings]\r\n");
        if (!QFile::link(QStringLiteral("OTHER"), root + QStringLiteral("/LINKED"))) {
            std::fprintf(stderr, "cannot set up the link\n");
            std::abort();
        }
        before = walk(root);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DataFolder folder;
    {
        QFile f(folder.zipName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    qm::TTlRestore restore;
    restore.ZipName = folder.zipName;
    restore.RootDir = folder.root;
    restore.DestDir = folder.dest;
    restore.DataFileName = QStringLiteral("qmark.db");
    try {
        (void)restore.Entries();
        const QString staging = QDir::cleanPath(restore.Stage());
        if (QFileInfo(staging).absolutePath() != folder.dest ||
            !QFileInfo(staging).fileName().startsWith(QStringLiteral(".restore-"))) {
            std::fprintf(stderr, "the staging folder %s is not in %s\n", qPrintable(staging), qPrintable(folder.dest));
            std::abort();
        }
        requireSame(folder.before, walk(folder.root, staging), "after staging");
        QDirIterator it(staging, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileInfo().isSymLink()) {
                std::fprintf(stderr, "the staging folder holds a link: %s\n", qPrintable(path));
                std::abort();
            }
        }
        qm::TTlRestore::Discard(staging);
    } catch (const std::exception&) {
        // Refused: the archive is damaged, unsafe or too large.
    }
    requireSame(folder.before, walk(folder.root), "after the restore");
    return 0;
}
