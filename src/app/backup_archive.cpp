/*
 * Packs a folder tree into a zip archive and unpacks such an archive again, with the checks that
 * decide whether a restore may go ahead. A backup lists its files first, adds them and lets
 * zip_close do the reading and writing. A restore makes three passes over one open archive: names
 * and declared sizes, then a full unpacking to nowhere, then extraction into a staging folder.
 * streamEntry moves the bytes in the last two, and the caller's sink decides where they go. Stage
 * comes before Commit, and a staging folder that will not be committed goes to Discard.
 */
#include "app/backup_archive.h"
#include "core/exception.h"
#include "settings/debug_trace.h"
#include "store/restore_commit.h"
#include "store/tollis_system.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

namespace qm {

namespace {

// Bytes of a company data file that must be there before it can be judged: the stored CRC is read
// at offset 0 and the version at offset 4. A file shorter than 12 bytes is refused.
constexpr int kHeadSize = 12;
// Size of the one buffer streamEntry reads through, so a large entry costs no more memory to pass
// on than a small one.
constexpr qsizetype kChunk = 256 * 1024;

// The text lives in the archive handle, so ask for it before the handle is closed or discarded.
QString zipErrorText(zip_t* za)
{
    return QString::fromLocal8Bit(zip_strerror(za));
}

// Lets go of a handle with zip_discard, which drops pending changes instead of writing them. For
// an archive opened for reading that is a plain close; for one being built it means that an
// exception writes no archive.
struct ZipCloser
{
    void operator()(zip_t* za) const
    {
        if (za)
            zip_discard(za);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// When zip_open fails there is no handle to ask for the reason, just a code. A zip_error_t is set
// up from that code to get the words and released before the throw.
ZipHandle openForReading(const QString& zipName)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(zipName).constData(), ZIP_RDONLY, &error);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw EBackupError(QStringLiteral("Cannot open %1: %2").arg(zipName, text), QStringLiteral("EZipError"));
    }
    return ZipHandle(za);
}

// The Unix file mode sits in the upper 16 bits of the external attributes and has that meaning
// only when the entry says it was made on Unix. Unreadable attributes, or those of another system,
// count as no link.
bool entryIsSymlink(zip_t* za, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0)
        return false;
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Units of 1024 with one decimal, in the C locale so that the text does not vary with the user's
// settings: 268435456 bytes give 256.0 MB.
QString sizeText(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Picks the reason to show. An entry limit below LargestPlausibleCompanyBytes can come from a
// small disk: with 100 MiB free, RestoreLimitsFor leaves 36 MiB and the message speaks of the
// disk. With 1 GiB free the limit stays at 256 MiB and the message speaks of a damaged or foreign
// backup.
EBackupError entryTooLarge(const QString& name, const RestoreLimits& limits)
{
    const bool byDisk = limits.freeBytes >= 0 && limits.entryBytes < LargestPlausibleCompanyBytes;
    return EBackupError(byDisk ? QStringLiteral("%1 in the backup would unpack to more than the %2 free on the "
                                                "disk. Nothing has been written.")
                                     .arg(name, sizeText(limits.entryBytes))
                               : QStringLiteral("%1 in the backup would unpack to more than %2, more than any "
                                                "company file needs: the backup is damaged or was not made by "
                                                "this program. Nothing has been written.")
                                     .arg(name, sizeText(limits.entryBytes)),
                        QStringLiteral("ETooLarge"));
}

// The same choice for the sum of the entries: the disk is named only when its free space was
// known, that is when freeBytes is not -1.
EBackupError backupTooLarge(const RestoreLimits& limits, const QString& destDir)
{
    return EBackupError(limits.freeBytes >= 0
                            ? QStringLiteral("The backup would unpack to more than the %1 free on the disk of "
                                             "%2. Nothing has been written.")
                                  .arg(sizeText(limits.totalBytes), destDir)
                            : QStringLiteral("The backup would unpack to more than %1. Nothing has been written.")
                                  .arg(sizeText(limits.totalBytes)),
                        QStringLiteral("ETooLarge"));
}

// Unpacks one entry piece by piece into sink and gives its size. An entry
// that declares more than the limit is refused before a byte is read, and one
// that yields more is refused as soon as it does, whatever it declared;
// libzip checks the CRC and the declared size at the end.
qint64 streamEntry(zip_t* za, zip_uint64_t index, const QString& name, const RestoreLimits& limits,
                   const std::function<void(const char*, qint64)>& sink)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0)
        throw EBackupError(QStringLiteral("Cannot read %1: %2").arg(name, zipErrorText(za)),
                           QStringLiteral("EZipError"));
    // The limit itself is still allowed; one byte more is refused. An entry without a declared
    // size gets past this test and is held to the limit by the count in the loop below.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(limits.entryBytes))
        throw entryTooLarge(name, limits);
    zip_file_t* zf = zip_fopen_index(za, index, 0);
    if (!zf)
        throw EBackupError(QStringLiteral("Cannot read %1: %2").arg(name, zipErrorText(za)),
                           QStringLiteral("EZipError"));
    // Closes the entry on every way out. The caller's archive handle outlives this one, as an
    // entry has to be closed while its archive is still open.
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(zf, &zip_fclose);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0)
            throw EBackupError(QStringLiteral("Cannot read %1: %2")
                                   .arg(name, QString::fromLocal8Bit(zip_file_strerror(zf))),
                               QStringLiteral("EZipError"));
        if (got == 0)
            return total;
        total += got;
        // Tested before the sink is called, so the sink never receives a piece that takes the
        // entry past its limit. At most one buffer is unpacked in vain.
        if (total > limits.entryBytes)
            throw entryTooLarge(name, limits);
        if (sink)
            sink(buffer.constData(), got);
    }
}

// The checks of CheckCompanyDataBytes on a data file that arrives in pieces.
class CompanyDataCheck
{
public:
    explicit CompanyDataCheck(QString name) : name_(std::move(name)) {}

    // Bytes 0 to 3 hold the CRC and are not part of it, so summing starts at byte 4. Pieces may
    // cut the head anywhere: fed 5 bytes and then 20, the first call just stores 5; the second
    // takes 7 more, sums bytes 4 to 11 and then goes on with the remaining 13.
    void feed(const char* data, qint64 size)
    {
        if (head_.size() < kHeadSize) {
            const qint64 take = std::min<qint64>(size, kHeadSize - head_.size());
            head_.append(data, take);
            if (head_.size() == kHeadSize)
                crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(head_.constData()) + 4, kHeadSize - 4);
            data += take;
            size -= take;
        }
        while (size > 0) {
            // zlib takes the length as a uInt, so a piece longer than 1 GiB is summed in several
            // steps rather than having its length cut off.
            const uInt piece = uInt(std::min<qint64>(size, qint64(1) << 30));
            crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(data), piece);
            data += piece;
            size -= piece;
        }
    }

    // Throws with the user's text when the file is not a company this program
    // can open.
    void finish() const
    {
        // A file that ended inside the head never had its CRC started, and the reads below need
        // all 12 bytes.
        if (head_.size() < kHeadSize)
            throw std::runtime_error(QStringLiteral("Error loading %1").arg(name_).toStdString());
        const auto* data = reinterpret_cast<const uchar*>(head_.constData());
        const qint32 version = qFromLittleEndian<qint32>(data + 4);
        // The version is judged before the CRC, so a file that fails both is reported for its
        // version.
        if (const QString problem = DataVersionProblem(name_, version); !problem.isEmpty())
            throw std::runtime_error(problem.toStdString());
        // The file's CRC starts from 0 and has no final inversion, which
        // zlib's crc32 gives when started from all ones and inverted
        // afterwards.
        if ((quint32(crc_) ^ 0xFFFFFFFFU) != qFromLittleEndian<quint32>(data))
            throw std::runtime_error(QStringLiteral("Invalid CRC in %1").arg(name_).toStdString());
    }

private:
    QString name_;
    // Filled by feed up to kHeadSize and then left alone; finish reads the stored CRC and the
    // version from it.
    QByteArray head_;
    // Running value in zlib's form; the all-ones start is the counterpart of the inversion in
    // finish, and changing one without the other would make every file fail.
    uLong crc_ = 0xFFFFFFFFUL;
};

// Archives kept in a Backups folder, the data root's or a company's, never go
// into another archive.
bool inBackupsFolder(const QString& relativePath)
{
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    // The last part is left out because it is the file's own name: "Acme/backups/old.zip" is
    // inside such a folder, while a plain file called "Backups" is not.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].compare(QLatin1String("Backups"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Callers cut a relative path out of a full one by the length of the folder, or join a name
// straight onto it. Both need exactly one slash at the end.
QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The system's words for the last failed call, for a message that would
// otherwise say only that something failed.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The archive is written under a name of the library's making (the
// archive's name and six more letters) and renamed when complete; a backup
// that was stopped leaves that file in a folder the start never looks at, so
// the next backup into the folder removes it. One written in the last
// minutes may be another workstation's backup still running.
void removeStoppedArchives(const QString& zipName)
{
    // The digits at the end are cut off so that archives of other days and the numbered ones match
    // too. For "Books050331.zip" the stem is "Books", and the pattern then matches
    // "Books0503311.zip.a1B2c3" but not a finished "Books050331.zip", which lacks the six letters.
    const QFileInfo zip(zipName);
    QString stem = zip.completeBaseName();
    while (!stem.isEmpty() && stem.back().isDigit())
        stem.chop(1);
    // With a name of digits alone nothing would be left to tell this program's archives from
    // others, so nothing is removed.
    if (stem.isEmpty())
        return;
    const QRegularExpression stopped(QStringLiteral("^%1\\d*\\.%2\\.[A-Za-z0-9]{6}$")
                                         .arg(QRegularExpression::escape(stem), QRegularExpression::escape(zip.suffix())),
                                     QRegularExpression::CaseInsensitiveOption);
    const QDateTime stale = QDateTime::currentDateTime().addSecs(-5 * 60);
    const QDir folder = zip.absoluteDir();
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        // All three conditions must favour removal: a real file, a name that fits the pattern and
        // a last change at least five minutes ago.
        if (file.isSymLink() || !stopped.match(file.fileName()).hasMatch() || file.lastModified() > stale)
            continue;
        DebugMsg(QStringLiteral("Removing %1, left by a backup that did not end").arg(file.filePath()));
        QFile::remove(file.filePath());
    }
}

} // namespace

// The message is kept as UTF-8, which text() turns back. The trace line is written on
// construction, so an error that a caller catches and replaces by another text is still traced.
EBackupError::EBackupError(const QString& message, const QString& kind)
    : std::runtime_error(message.toStdString()), kind_(kind)
{
    DebugMsg(QStringLiteral("EBackupError [%1]: %2").arg(kind, message));
}

// Needs a ZipName that does not exist yet, as UniqueFileName gives. Any failure throws
// EBackupError, and no half-written archive stays under that name.
void TTlBackup::Execute()
{
    const QString root = withSlash(QDir::cleanPath(RootDir));
    const QString zipPath = QFileInfo(ZipName).absoluteFilePath();

    // List first so the archive being written is never part of itself.
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Links are skipped, so the archive holds just files that lie in the tree, and Stage,
        // which refuses an archive with a link in it, can restore it.
        if (info.isSymLink())
            continue;
        const QString relative = path.mid(root.size());
        // The archive's own path is compared in absolute form, since ZipName may be relative while
        // the listing gives full paths.
        if (inBackupsFolder(relative) || IsRunTimeFile(relative) || info.absoluteFilePath() == zipPath)
            continue;
        files << path;
    }

    if (OnProgress)
        OnProgress(QStringLiteral("Preparing Backup"), 0);

    // Comes before zip_open, so the temporary file of this very backup does not exist yet when the
    // old ones are looked for.
    removeStoppedArchives(ZipName);
    int error = 0;
    // ZIP_EXCL makes this fail when the name is already taken, so an archive that appeared after
    // the name was chosen is not overwritten.
    zip_t* za = zip_open(QFile::encodeName(ZipName).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!za)
        throw EBackupError(QStringLiteral("Cannot create %1").arg(ZipName), QStringLiteral("EZipError"));
    ZipHandle guard(za);

    for (const QString& path : files) {
        const QByteArray relative = path.mid(root.size()).toUtf8();
        // This only notes the path; the file is read during zip_close. The listed files therefore
        // have to stay in place until then, and a file that cannot be read may show up as a
        // failure to write.
        zip_source_t* source = zip_source_file(za, QFile::encodeName(path).constData(), 0, -1);
        if (!source)
            throw EBackupError(QStringLiteral("Cannot add %1: %2").arg(path, zipErrorText(za)),
                               QStringLiteral("EZipError"));
        // On success the archive owns the source and frees it. On failure it still belongs to this
        // code and has to be freed here.
        if (zip_file_add(za, relative.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            throw EBackupError(QStringLiteral("Cannot add %1: %2").arg(path, zipErrorText(za)),
                               QStringLiteral("EZipError"));
        }
    }

    // Registered only when someone listens, as the callback calls OnProgress without testing it.
    // It runs inside zip_close, while this object is still alive, and turns the fraction 0.25 into
    // 25 percent. The step of 0.01 keeps it to about one call per percent.
    if (OnProgress) {
        zip_register_progress_callback_with_state(
            za, 0.01,
            [](zip_t*, double done, void* self) {
                auto* backup = static_cast<TTlBackup*>(self);
                backup->OnProgress(QString(), done * 100.0);
            },
            nullptr, this);
    }
    // A failed zip_close leaves the handle open, so its error text can still be read and the guard
    // then discards it.
    if (zip_close(za) != 0)
        throw EBackupError(QStringLiteral("Cannot write %1: %2").arg(ZipName, zipErrorText(za)),
                           QStringLiteral("EZipError"));
    // After a successful zip_close the handle is gone; without the release the guard would discard
    // it a second time.
    guard.release();
    // libzip gives the archive the mode the process would give any new file;
    // the books in it keep the readers they had.
    if (::chmod(QFile::encodeName(ZipName).constData(), mode_t(ArchiveModeFor(files))) != 0) {
        // Kept before QFile::remove, which may change errno. The archive is removed because its
        // contents might otherwise be readable by more people than the files it was made from.
        const int error = errno;
        QFile::remove(ZipName);
        throw EBackupError(QStringLiteral("Cannot set who may read %1: %2")
                               .arg(ZipName, QString::fromLocal8Bit(std::strerror(error))),
                           QStringLiteral("EInOutError"));
    }
}

// Starts from read for group and others and keeps just the bits that each file has. Files of mode
// 0644 and 0640 leave group read, so the archive gets 0640. A file that cannot be examined ends
// the search with owner access alone, and an empty list gives 0644.
unsigned ArchiveModeFor(const QStringList& files)
{
    mode_t readers = S_IRGRP | S_IROTH;
    for (const QString& path : files) {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            readers = 0;
            break;
        }
        readers &= st.st_mode;
    }
    return unsigned(S_IRUSR | S_IWUSR | readers);
}

// Works from the archive's directory without unpacking anything, so it is cheap and proves nothing
// about the contents. Entries whose data cannot be read are left out, and one without a time keeps
// an invalid QDateTime.
QList<BackupEntry> TTlRestore::Entries() const
{
    ZipHandle za = openForReading(ZipName);
    QList<BackupEntry> entries;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) != 0)
            continue;
        BackupEntry entry;
        entry.name = QString::fromUtf8(st.name);
        if (st.valid & ZIP_STAT_MTIME)
            entry.modified = QDateTime::fromSecsSinceEpoch(st.mtime);
        entry.symlink = entryIsSymlink(za.get(), zip_uint64_t(i));
        entries << entry;
    }
    return entries;
}

QStringList TTlRestore::ListEntries() const
{
    QStringList lines;
    for (const BackupEntry& entry : Entries()) {
        const QDateTime& t = entry.modified;
        // Hours 0 and 12 are both written as 12, and the suffix tells them apart: 00:05 becomes
        // 12:05 am and 13:05 becomes 1:05 pm.
        const int hour12 = t.time().hour() % 12 == 0 ? 12 : t.time().hour() % 12;
        const QString when = QStringLiteral("%1/%2/%3 %4:%5 %6")
                                 .arg(t.date().day(), 2, 10, QLatin1Char('0'))
                                 .arg(t.date().month(), 2, 10, QLatin1Char('0'))
                                 .arg(t.date().year() % 100, 2, 10, QLatin1Char('0'))
                                 .arg(hour12)
                                 .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
                                 .arg(t.time().hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
        lines << entry.name + QLatin1Char('\t') + when;
    }
    return lines;
}

// The name must match the archive's spelling, case included, so take it from Entries(). With
// DestDir unset the limit is LargestPlausibleCompanyBytes, because the bytes go to memory and no
// disk is involved.
QByteArray TTlRestore::ExtractToStream(const QString& entryName) const
{
    ZipHandle za = openForReading(ZipName);
    const zip_int64_t index = zip_name_locate(za.get(), entryName.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    if (index < 0)
        throw EBackupError(QStringLiteral("%1 is not in %2").arg(entryName, ZipName), QStringLiteral("EZipError"));
    const RestoreLimits limits = effectiveLimits();
    QByteArray bytes;
    (void)streamEntry(za.get(), zip_uint64_t(index), entryName, limits,
                      [&bytes](const char* data, qint64 size) { bytes.append(data, size); });
    return bytes;
}

// Nothing is written during the first two passes, so a refused archive leaves no trace. The
// returned folder belongs to the caller, who passes it to Commit or Discard; when this throws, the
// folder is already gone.
QString TTlRestore::Stage()
{
    ZipHandle za = openForReading(ZipName);
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    const RestoreLimits limits = effectiveLimits();
    const QString dest = withSlash(QDir::cleanPath(DestDir));

    auto nameOf = [&za](zip_int64_t i) {
        return QString::fromUtf8(zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    };
    // Picks the entries that have bytes to count and check. Folder entries and run-time files are
    // left out here, but the name and link test below still applies to them.
    auto unpacked = [](const QString& name) { return !IsRunTimeFile(name) && !name.endsWith(QLatin1Char('/')); };

    // Refuse the whole archive before anything is written: first by what the
    // entries say of themselves...
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = nameOf(i);
        if (!IsSafeEntryName(name) || entryIsSymlink(za.get(), zip_uint64_t(i)))
            throw EBackupError(QStringLiteral("The backup holds an entry that would be written outside its "
                                              "folder: %1")
                                   .arg(name),
                               QStringLiteral("EUnsafeEntry"));
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry that states no size is not refused for that; the second pass finds out how much
        // it really holds.
        if (!unpacked(name) || zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            continue;
        if (st.size > zip_uint64_t(limits.entryBytes))
            throw entryTooLarge(name, limits);
        declared += qint64(st.size);
        if (declared > limits.totalBytes)
            throw backupTooLarge(limits, dest);
    }
    // ...then by what they hold: every entry is unpacked once, to nowhere.
    qint64 actual = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = nameOf(i);
        if (!unpacked(name))
            continue;
        // The second pass reports the first half of the work and the third pass the other half:
        // entry 3 of 10 stands at 15 percent here and at 65 when it is extracted.
        if (OnProgress)
            OnProgress(name, count ? 50.0 * double(i) / double(count) : 50.0);
        // A fresh check for each entry, filled only for company data files. The sink then feeds it
        // while the bytes go by, so the file is checked without being held in memory.
        std::optional<CompanyDataCheck> check;
        if (IsCompanyDataEntry(name, DataFileName))
            check.emplace(name);
        actual += streamEntry(za.get(), zip_uint64_t(i), name, limits, [&check](const char* data, qint64 size) {
            if (check)
                check->feed(data, size);
        });
        if (actual > limits.totalBytes)
            throw backupTooLarge(limits, dest);
        if (check) {
            try {
                check->finish();
            } catch (const std::runtime_error& e) {
                // finish throws a plain runtime_error; it becomes an EBackupError here so that the
                // failure has a kind and is traced.
                throw EBackupError(QString::fromUtf8(e.what()), QStringLiteral("EInvalidCompany"));
            }
        }
    }

    if (!QDir().mkpath(dest))
        throw EBackupError(QStringLiteral("Cannot create %1").arg(dest), QStringLiteral("EInOutError"));
    // Lies inside the destination, so the space it takes is on the disk the limits were measured
    // for. The name starts with ".restore-", which IsRunTimeFile recognises, so a folder left
    // behind does not get into a backup.
    QTemporaryDir stagingDir(dest + QStringLiteral(".restore-XXXXXX"));
    if (!stagingDir.isValid())
        throw EBackupError(QStringLiteral("Cannot create a staging folder in %1: %2").arg(dest, stagingDir.errorString()),
                           QStringLiteral("EInOutError"));
    // The folder has to outlive this object, so removing it after a failure is the job of the
    // catch block below.
    stagingDir.setAutoRemove(false);
    const QString staging = withSlash(stagingDir.path());

    try {
        for (zip_int64_t i = 0; i < count; ++i) {
            const QString name = nameOf(i);
            if (OnProgress)
                OnProgress(name, count ? 50.0 + 50.0 * double(i) / double(count) : 100.0);
            if (IsRunTimeFile(name))
                continue;
            if (name.endsWith(QLatin1Char('/'))) {
                // Folder entries are created too, so an empty folder in the backup comes back.
                if (!QDir().mkpath(staging + name))
                    throw EBackupError(QStringLiteral("Cannot create %1: %2").arg(name, systemReason()),
                                       QStringLiteral("EInOutError"));
                continue;
            }
            const QString target = staging + name;
            // An archive need not list a folder before the files in it, so the parents are made
            // for each file.
            if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                throw EBackupError(QStringLiteral("Cannot create the folder of %1: %2").arg(name, systemReason()),
                                   QStringLiteral("EInOutError"));
            QFile out(target);
            // Opening for writing empties an existing file, so when two entries have the same name
            // the later one stays.
            if (!out.open(QIODevice::WriteOnly))
                throw EBackupError(QStringLiteral("Cannot write %1: %2").arg(name, out.errorString()),
                                   QStringLiteral("EInOutError"));
            // The archive was read once already; the limits hold again in
            // case it changed since.
            (void)streamEntry(za.get(), zip_uint64_t(i), name, limits, [&out, &name](const char* data, qint64 size) {
                if (out.write(data, size) != size)
                    throw EBackupError(QStringLiteral("Cannot write %1: %2").arg(name, out.errorString()),
                                       QStringLiteral("EInOutError"));
            });
            // Whole on the disk before the staging is marked to go ahead.
            if (!out.flush() || ::fsync(out.handle()) != 0)
                throw EBackupError(QStringLiteral("Cannot write %1: %2")
                                       .arg(name, QString::fromLocal8Bit(std::strerror(errno))),
                                   QStringLiteral("EInOutError"));
        }
    } catch (...) {
        Discard(staging);
        throw;
    }
    return staging;
}

RestoreLimits TTlRestore::effectiveLimits() const
{
    // Limits given by the caller win. Otherwise the disk is measured anew at each call, so the
    // figures are those of the moment the work starts.
    if (Limits)
        return *Limits;
    if (DestDir.isEmpty())
        return {LargestPlausibleCompanyBytes, LargestPlausibleCompanyBytes, -1};
    return RestoreLimitsFor(DestDir);
}

void TTlRestore::Commit(const QString& staging, const QStringList& clearedFolders, const QString& keep)
{
    const QString dest = withSlash(QDir::cleanPath(DestDir));
    try {
        MarkRestoreStaged(dest, staging, clearedFolders, keep);
    } catch (const Exception& e) {
        // The staging could not be marked, so no later start will finish it and it can go.
        Discard(staging);
        throw EBackupError(e.message() + QStringLiteral("\r\rNothing has been restored: the files are as they were."),
                           QStringLiteral("EInOutError"));
    }
    try {
        CommitRestore(dest, staging);
    } catch (const Exception& e) {
        // The staging is not discarded here: it is already marked, and the files still in it are
        // needed to finish the swap at the next start.
        throw EBackupError(e.message(), QStringLiteral("EInOutError"));
    }
}

void TTlRestore::Discard(const QString& staging)
{
    // QDir with an empty path means the current folder, and removing that with all it holds would
    // be a disaster. The test also lets callers discard when nothing was staged.
    if (!staging.isEmpty())
        QDir(staging).removeRecursively();
}

void TTlRestore::Execute()
{
    Commit(Stage());
}

bool IsRunTimeFile(const QString& relativePath)
{
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    // Looks at each part, not just the last, so that files deep inside a staging folder are
    // recognised by the folder's name.
    for (const QString& part : parts) {
        if (part.startsWith(QLatin1String(".restore-")))
            return true;
    }
    const QString name = parts.last().toLower();
    // Compared in lower case, so "BOOKS.LCK" counts. A finished ".bak" is an ordinary file and
    // goes into the backup; only ".bak.new" is left out.
    return name.endsWith(QLatin1String(".lck")) || name.endsWith(QLatin1String(".$$$")) ||
           name.endsWith(QLatin1String(".bak.new"));
}

bool IsSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    // A system call would end the path at a NUL, so the file written would not be the one that was
    // checked.
    if (name.contains(QChar(0)))
        return false;
    QStringList parts = name.split(QLatin1Char('/'));
    // A folder entry such as "Acme/" splits into "Acme" and an empty part; only that last one is
    // forgiven, so "Acme//x" is still refused.
    if (name.endsWith(QLatin1Char('/')))
        parts.removeLast();
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") ||
            part.contains(QLatin1Char(':')))
            return false;
    }
    return true;
}

bool IsCompanyDataEntry(const QString& entryName, const QString& dataFileName)
{
    // With an empty name the test below would look for a final "/" and take every folder entry for
    // a company.
    if (dataFileName.isEmpty())
        return false;
    const QString name = entryName.toLower();
    const QString file = dataFileName.toLower();
    return name == file || name.endsWith(QLatin1Char('/') + file);
}

BackupKind BackupKindOf(const QStringList& entryNames, const QString& dataFileName)
{
    bool top = false;
    bool nested = false;
    for (const QString& name : entryNames) {
        if (!IsCompanyDataEntry(name, dataFileName))
            continue;
        const int depth = int(name.count(QLatin1Char('/')));
        if (depth == 0)
            top = true;
        else if (depth == 1)
            nested = true;
    }
    // Both true means a mixture and both false means no data file at either place; neither can be
    // restored. Data files two or more folders down do not count at all.
    if (top == nested)
        return BackupKind::NotABackup;
    return top ? BackupKind::OneCompany : BackupKind::AllCompanies;
}

// Counts at any depth, unlike BackupKindOf, so a count of 1 does not yet say that the archive is a
// usable backup.
int CountCompaniesInBackup(const QString& archive, const QString& dataFileName)
{
    TTlRestore restore;
    restore.ZipName = archive;
    int count = 0;
    for (const BackupEntry& entry : restore.Entries())
        count += IsCompanyDataEntry(entry.name, dataFileName) ? 1 : 0;
    return count;
}

void CheckCompanyDataBytes(const QByteArray& bytes, const QString& name)
{
    CompanyDataCheck check(name);
    check.feed(bytes.constData(), bytes.size());
    check.finish();
}

RestoreLimits RestoreLimitsFor(const QString& destDir)
{
    // The destination may not exist yet: its disk is that of the nearest
    // folder above it that does.
    QString folder = QDir::cleanPath(QFileInfo(destDir).absoluteFilePath());
    // Goes up one folder at a time; the root is its own parent, which ends the loop if no folder
    // was found before.
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            break;
        folder = up;
    }
    const QStorageInfo storage(folder);
    // With the free space unknown the total is left open, but a single entry is still held to the
    // plausible size.
    if (!storage.isValid() || !storage.isReady() || storage.bytesAvailable() < 0)
        return {LargestPlausibleCompanyBytes, std::numeric_limits<qint64>::max(), -1};
    const qint64 free = storage.bytesAvailable();
    // With 1 GiB free the total may reach 960 MiB and one entry 256 MiB. With 40 MiB free the
    // reserve is larger than what there is, so both limits become 0 and any entry with content is
    // refused.
    const qint64 usable = std::max<qint64>(0, free - RestoreDiskReserveBytes);
    return {std::min(LargestPlausibleCompanyBytes, usable), usable, free};
}

// With "Books.zip" taken the next tries are "Books1.zip" and "Books2.zip". The name is only looked
// up, not reserved, so whoever creates the file still has to cope with it being taken by then.
QString UniqueFileName(const QString& name)
{
    if (!QFileInfo::exists(name))
        return name;
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = name.left(name.size() - suffix.size());
    for (int counter = 1;; ++counter) {
        const QString candidate = stem + QString::number(counter) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Day, month and year take two digits each, so day 5 is written 05 and year 2031 as 31. Two
// backups on one day get the same name here, which UniqueFileName then sorts out.
QString BackupArchiveName(const QString& folder, const QString& programName, const QDate& day)
{
    return withSlash(folder) + programName +
           QStringLiteral("%1%2%3")
               .arg(day.day(), 2, 10, QLatin1Char('0'))
               .arg(day.month(), 2, 10, QLatin1Char('0'))
               .arg(day.year() % 100, 2, 10, QLatin1Char('0')) +
           QStringLiteral(".zip");
}

} // namespace qm
