// Feeds arbitrary bytes to the restore as a backup archive. A damaged or
// crafted archive must end in a clean refusal or a staged restore, never a
// crash, and never in more memory or disk than the archive can justify: the
// run's RSS limit (scripts/test) shows an entry that is read whole.
#include "app/backup_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString zipName = dir.filePath(QStringLiteral("fuzz.zip"));
    {
        QFile f(zipName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QString dest = dir.filePath(QStringLiteral("restore"));
    QDir().mkpath(dest);
    qm::TTlRestore restore;
    restore.ZipName = zipName;
    restore.RootDir = dest;
    restore.DestDir = dest;
    restore.DataFileName = QStringLiteral("qmark.db");
    try {
        (void)restore.Entries();
        const QString staging = restore.Stage();
        qm::TTlRestore::Discard(staging);
    } catch (const std::exception&) {
        // Refused: the archive is damaged, unsafe or too large.
    }
    QDir(dest).removeRecursively();
    return 0;
}
