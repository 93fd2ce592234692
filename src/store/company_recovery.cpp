#include "store/company_recovery.h"

#include "settings/company_list.h"
#include "settings/debug_trace.h"
#include "store/file_crc.h"
#include "store/restore_commit.h"
#include "store/tollis_system.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

constexpr int kHeadSize = 12;
// No company file comes near this; a larger file is not read whole to be
// checked.
constexpr qint64 kLargestCheckedFile = qint64(256) << 20;

QString withSlash(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

QStringList entriesOf(const QString& folder, QDir::Filters filters)
{
    return QDir(folder).entryList(filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList stagingFolders(const QString& folder)
{
    QStringList found;
    for (const QString& name : entriesOf(folder, QDir::Dirs | QDir::NoSymLinks)) {
        if (name.startsWith(QLatin1String(RestorePrefix)))
            found << withSlash(folder) + name;
    }
    return found;
}

// Company folders carry a number at the end of their name, which is also the
// reference of their lock.
bool isCompanyFolderName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(u'.') && name.back().isDigit();
}

QString folderNumberIn(const QString& name)
{
    qsizetype start = name.size();
    while (start > 0 && name.at(start - 1).isDigit())
        --start;
    return name.mid(start);
}

bool openElsewhere(const QString& folder)
{
    TCompanyListItem item;
    item.Folder = withSlash(folder);
    return isCompanyFolderName(item.GetFolderName()) && item.IsOpenElsewhere();
}

// A restore of all companies holds every company while it runs; one of them
// open elsewhere means it may still be running there.
bool anyOpenElsewhere(const QString& dataRoot)
{
    for (const QString& name : entriesOf(dataRoot, QDir::Dirs | QDir::NoSymLinks)) {
        if (openElsewhere(withSlash(dataRoot) + name))
            return true;
    }
    return false;
}

struct Copy
{
    QString path;
    QString what; // how the user is told of it
    bool complete = false;
    QDateTime saved;
};

QString dayAndTime(const QDateTime& when)
{
    return QLocale::c().toString(when, QStringLiteral("dd/MM/yyyy HH:mm"));
}

// The copies of a company data file a folder may hold when the file itself
// is gone.
QList<Copy> copiesFor(const QString& dataRoot, const QString& folder, const QString& dataFileName)
{
    const QString stem = QFileInfo(dataFileName).completeBaseName().toUpper();
    const QString folderName = QDir(folder).dirName();
    QList<Copy> copies;
    auto add = [&copies](const QString& path, const QString& what) {
        Copy copy;
        copy.path = path;
        copy.what = what;
        copies.append(copy);
    };
    for (const QString& name : entriesOf(folder, QDir::Files)) {
        const QString upper = name.toUpper();
        if (upper.startsWith(stem + QStringLiteral(".$$$")))
            add(withSlash(folder) + name, name + QStringLiteral(" (the file of a save that did not end)"));
        else if (upper == stem + QStringLiteral(".BAK.NEW"))
            add(withSlash(folder) + name, name + QStringLiteral(" (the copy a save made before it ended)"));
        else if (upper == stem + QStringLiteral(".BAK"))
            add(withSlash(folder) + name, name + QStringLiteral(" (the copy kept by the save before the last)"));
    }
    auto restored = [&](const QString& staging, const QString& relative) {
        const QString staged = withSlash(staging) + relative + dataFileName;
        if (QFileInfo(staged).isFile())
            add(staged, QStringLiteral("a restored copy in %1 that was not yet in place")
                                       .arg(QDir(staging).dirName()));
        const QString aside =
            withSlash(staging) + QLatin1String(RestoreAsideName) + QStringLiteral("/files/") + relative + dataFileName;
        if (QFileInfo(aside).isFile())
            add(aside, QStringLiteral("the company a restore in %1 was replacing")
                                      .arg(QDir(staging).dirName()));
    };
    for (const QString& staging : stagingFolders(folder))
        restored(staging, QString());
    for (const QString& staging : stagingFolders(dataRoot))
        restored(staging, folderName + u'/');
    for (Copy& copy : copies) {
        copy.complete = IsCompleteCompanyFile(copy.path);
        copy.saved = QFileInfo(copy.path).lastModified();
    }
    return copies;
}

// The newest complete copy takes the data file's name. A second name leaves
// the copy where it was, so the folder keeps everything that was found.
QString putBack(const Copy& copy, const QString& dataFile)
{
    if (::link(QFile::encodeName(copy.path).constData(), QFile::encodeName(dataFile).constData()) == 0)
        return {};
    if (errno == EEXIST)
        return {};
    const QString temp = QFileInfo(dataFile).absolutePath() + u'/' + QLatin1String(RestorePrefix) +
                         QStringLiteral("recovered");
    QFile::remove(temp);
    if (!QFile::copy(copy.path, temp))
        return QStringLiteral("Cannot copy %1: %2").arg(copy.path, QString::fromLocal8Bit(std::strerror(errno)));
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(dataFile).constData()) != 0) {
        const int error = errno;
        QFile::remove(temp);
        return QStringLiteral("Cannot rename %1 to %2: %3")
            .arg(temp, dataFile, QString::fromLocal8Bit(std::strerror(error)));
    }
    return {};
}

// An add stopped in the first save of its new company leaves the folder
// holding no more than that save's unfinished file: the company never
// existed, so the folder is cleared for the empty-folder step to take, as
// when the add stopped before its save began. A company saved once has its
// data file, so a folder holding anything else is not one of these.
bool clearUnfinishedAdd(const QString& folder, const QString& dataFileName)
{
    const QString stem = QFileInfo(dataFileName).completeBaseName().toUpper() + QStringLiteral(".$$$");
    const QStringList entries = entriesOf(folder, QDir::AllEntries);
    if (entries.isEmpty() || !isCompanyFolderName(QDir(folder).dirName()) || openElsewhere(folder))
        return false;
    for (const QString& name : entries) {
        const QFileInfo info(withSlash(folder) + name);
        if (!name.toUpper().startsWith(stem) || !info.isFile() || info.isSymLink() ||
            IsCompleteCompanyFile(info.filePath()))
            return false;
    }
    for (const QString& name : entries) {
        DebugMsg(QStringLiteral("Removing %1%2, left by an add that did not end").arg(withSlash(folder), name));
        QFile::remove(withSlash(folder) + name);
    }
    return true;
}

std::optional<QString> recoverFolder(const QString& dataRoot, const QString& folder, const QString& dataFileName)
{
    const QString dataFile = withSlash(folder) + dataFileName;
    if (QFileInfo::exists(dataFile) || QFileInfo(dataFile).isSymLink())
        return std::nullopt;
    if (clearUnfinishedAdd(folder, dataFileName))
        return std::nullopt;
    QList<Copy> copies = copiesFor(dataRoot, folder, dataFileName);
    if (copies.isEmpty())
        return std::nullopt;
    if (openElsewhere(folder)) {
        DebugMsg(QStringLiteral("%1 has no data file but is open elsewhere; left alone").arg(folder));
        return std::nullopt;
    }
    std::stable_sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) { return a.saved > b.saved; });

    const QString where = QDir::toNativeSeparators(QDir::cleanPath(folder));
    QStringList found;
    for (const Copy& copy : copies)
        found << QStringLiteral("- ") + copy.what + QStringLiteral(", saved ") + dayAndTime(copy.saved) +
                     (copy.complete ? QStringLiteral(", complete") : QStringLiteral(", damaged or incomplete"));
    const QString head = QStringLiteral("The company folder %1 has no company file %2. Found there:\r%3\r\r")
                             .arg(where, dataFileName, found.join(u'\r'));

    const auto best = std::find_if(copies.cbegin(), copies.cend(), [](const Copy& c) { return c.complete; });
    if (best == copies.cend())
        return head + QStringLiteral("None of them is a complete company file, so nothing was changed.");
    if (const QString failure = putBack(*best, dataFile); !failure.isEmpty())
        return head + QStringLiteral("The company could not be recovered: %1").arg(failure);
    // The unfinished save's file is now the data file under a second name;
    // that name goes, as it would once the save had ended.
    struct stat a{}, b{};
    if (best->path.endsWith(QLatin1String(".$$$"), Qt::CaseInsensitive) &&
        ::lstat(QFile::encodeName(best->path).constData(), &a) == 0 &&
        ::stat(QFile::encodeName(dataFile).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        QFile::remove(best->path);
    return head + QStringLiteral("The company was recovered from the newest complete one: %1, saved %2.")
                      .arg(best->what, dayAndTime(best->saved));
}

// What a restore stopped while unpacking left: the files stay as they were.
void removeUnmarkedStaging(const QString& folder, bool held)
{
    for (const QString& name : entriesOf(folder, QDir::AllEntries)) {
        if (!name.startsWith(QLatin1String(RestorePrefix)))
            continue;
        const QString path = withSlash(folder) + name;
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink()) {
            if (held || IsMarkedRestore(path))
                continue;
            DebugMsg(QStringLiteral("Removing the unfinished restore %1").arg(path));
            QDir(path).removeRecursively();
        } else if (!held) {
            QFile::remove(path);
        }
    }
}

// A deletion that stopped after the company folder was put aside is
// finished: the company was already out of the list, so only its backups and
// what is left of its files remain to be dealt with.
std::optional<QString> finishDeletion(const QString& dataRoot, const QString& aside)
{
    TCompanyListItem item;
    item.Folder = withSlash(aside);
    if (!folderNumberIn(QDir(aside).dirName()).isEmpty() && item.IsOpenElsewhere()) {
        DebugMsg(QStringLiteral("%1 is being deleted elsewhere; left alone").arg(aside));
        return std::nullopt;
    }
    const QString where = QDir::toNativeSeparators(QDir::cleanPath(aside));
    try {
        const QString kept = FinishCompanyDeletion(aside, withSlash(dataRoot) + QStringLiteral("Backups/"), QString());
        QString text = QStringLiteral("A company deletion that had not ended was finished: %1 has been removed.")
                           .arg(where);
        if (!kept.isEmpty())
            text += QStringLiteral(" The company's backups have been kept in %1.").arg(QDir::toNativeSeparators(kept));
        return text;
    } catch (const std::exception& e) {
        return QStringLiteral("A company deletion that had not ended could not be finished: %1\r\rWhat is left is "
                              "in %2; it is tried again at the next start.")
            .arg(QString::fromLocal8Bit(e.what()), where);
    }
}

// A company folder an add made and left with nothing in it, which the next
// add would pass over.
void removeEmptyFolder(const QString& folder)
{
    if (!isCompanyFolderName(QDir(folder).dirName()) || !entriesOf(folder, QDir::AllEntries).isEmpty() ||
        openElsewhere(folder))
        return;
    // rmdir takes only a folder that is still empty, so nothing written into
    // it meanwhile is lost.
    if (::rmdir(QFile::encodeName(QDir::cleanPath(folder)).constData()) == 0)
        DebugMsg(QStringLiteral("Removed the empty company folder %1").arg(folder));
}

// Every file this program writes is first written under a name ending in
// ".$$$" and takes its own name when complete; a ".$$$" still there at start
// is what a stopped program was writing, and the file it was meant to
// replace is as it was. The copy of the data file a save keeps while it
// runs (".BAK.new") is either the data file under a second name, when the
// save stopped before the new file took its place, or the generation before,
// which then becomes the ".BAK" as the save would have made it.
void removeStaleTemporaries(const QString& folder, const QString& dataFileName, bool recursive)
{
    QStringList found;
    if (recursive) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.contains(u'/' + QLatin1String(RestorePrefix)))
                found << path;
        }
    } else {
        for (const QString& name : entriesOf(folder, QDir::Files))
            found << withSlash(folder) + name;
    }
    for (const QString& path : found) {
        const QFileInfo info(path);
        if (info.fileName().endsWith(QLatin1String(".$$$"), Qt::CaseInsensitive) && !info.isDir()) {
            DebugMsg(QStringLiteral("Removing %1, left by a write that did not end").arg(path));
            QFile::remove(path);
        }
    }
    if (!recursive)
        return;
    const QString dataFile = withSlash(folder) + dataFileName;
    const QString stem = withSlash(folder) + QFileInfo(dataFileName).completeBaseName();
    for (const QString& name : entriesOf(folder, QDir::Files)) {
        if (name.compare(QFileInfo(stem).fileName() + QStringLiteral(".BAK.new"), Qt::CaseInsensitive) != 0)
            continue;
        const QString kept = withSlash(folder) + name;
        struct stat a{}, b{};
        const bool same = ::lstat(QFile::encodeName(kept).constData(), &a) == 0 &&
                          ::stat(QFile::encodeName(dataFile).constData(), &b) == 0 && a.st_dev == b.st_dev &&
                          a.st_ino == b.st_ino;
        if (same || !S_ISREG(a.st_mode) || !IsCompleteCompanyFile(kept)) {
            QFile::remove(kept);
        } else {
            const QString backup = withSlash(folder) + name.chopped(4);
            if (::rename(QFile::encodeName(kept).constData(), QFile::encodeName(backup).constData()) != 0)
                DebugMsg(QStringLiteral("Cannot rename %1 to %2: %3")
                             .arg(kept, backup, QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
}

} // namespace

bool IsCompleteCompanyFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kHeadSize || file.size() > kLargestCheckedFile)
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return false;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (!DataVersionProblem(fileName, qFromLittleEndian<qint32>(data + 4)).isEmpty())
        return false;
    return CRC32Of(QByteArrayView(bytes).sliced(4)) == qFromLittleEndian<quint32>(data);
}

QStringList RecoverCompanyFolders(const QString& dataRoot, const QString& dataFileName)
{
    const QString root = withSlash(dataRoot);
    if (!QFileInfo(root).isDir() || dataFileName.isEmpty())
        return {};
    QStringList told;
    // 0. Deletions that stopped part-way are finished.
    for (const QString& name : entriesOf(root, QDir::Dirs | QDir::NoSymLinks)) {
        if (IsDeletingFolderName(name)) {
            if (const auto text = finishDeletion(root, root + name))
                told << *text;
        }
    }
    QStringList folders;
    for (const QString& name : entriesOf(root, QDir::Dirs | QDir::NoSymLinks)) {
        if (!name.startsWith(u'.'))
            folders << root + name;
    }
    const bool rootHeld = anyOpenElsewhere(root);

    // 1. Restores that had decided to go ahead are finished.
    if (!rootHeld) {
        for (const QString& staging : stagingFolders(root)) {
            if (IsMarkedRestore(staging))
                told << FinishInterruptedRestore(root, staging);
        }
    }
    for (const QString& folder : folders) {
        if (openElsewhere(folder))
            continue;
        for (const QString& staging : stagingFolders(folder)) {
            if (IsMarkedRestore(staging))
                told << FinishInterruptedRestore(folder, staging);
        }
    }
    // 2. A company folder without its data file gets the newest complete copy.
    QStringList recovered;
    for (const QString& folder : folders) {
        if (const auto text = recoverFolder(root, folder, dataFileName)) {
            told << *text;
            recovered << folder;
        }
    }
    // 3. What unfinished restores unpacked goes.
    removeUnmarkedStaging(root, rootHeld);
    for (const QString& folder : folders)
        removeUnmarkedStaging(folder, openElsewhere(folder));
    // 4. What writes that did not end left goes, from the companies no one
    //    has open; a folder just recovered keeps what was found in it, as the
    //    user was told.
    if (!rootHeld)
        removeStaleTemporaries(root, dataFileName, false);
    for (const QString& folder : folders) {
        if (!recovered.contains(folder) && QFileInfo::exists(withSlash(folder) + dataFileName) &&
            !openElsewhere(folder))
            removeStaleTemporaries(folder, dataFileName, true);
    }
    // 5. Folders an add made and left empty go.
    for (const QString& folder : folders)
        removeEmptyFolder(folder);
    return told;
}

} // namespace qm
