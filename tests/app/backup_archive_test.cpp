/*
 * Tests backups of company folders to zip archives, restores from them, and the repair at start of
 * what a stopped write left, all on real files in temporary folders. Archives come from TTlBackup
 * or are built entry by entry through libzip, so a restore also meets entries a backup would not
 * write. A restore runs whole through Execute, or as Stage and then Commit where a test interferes
 * with the swap; RecoverCompanyFolders then stands for the next start. Company files carry a CRC,
 * so a flipped bit or a cut tail makes them damaged.
 */
#include "app/backup_archive.h"
#include "store/company_recovery.h"
#include "store/restore_commit.h"
#include "common/qt_print.h"
#include "common/test_support.h"
#include "zip_craft.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace {

const QString kDataFile = QStringLiteral("qmark.db");

void writeFile(const QString& path, const QByteArray& bytes)
{
    qm::test::writeAll(path, bytes);
}

QByteArray readFile(const QString& path)
{
    return qm::test::readAll(path);
}

// A company data file head with the given version and a right (or wrong) CRC.
QByteArray companyBytes(qint32 version, bool goodCrc = true, const QByteArray& body = "body of the company")
{
    // The head has the CRC at offset 0, the version at 4 and a fixed number at 8, all
    // little-endian. The CRC is stored last because it covers everything from offset 4 on, the
    // body included.
    QByteArray bytes(12, '\0');
    qToLittleEndian<qint32>(version, bytes.data() + 4);
    qToLittleEndian<qint32>(269, bytes.data() + 8);
    bytes += body;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    // zlib inverts the value it is given and the value it returns. Starting from 0xFFFFFFFF and
    // inverting the result cancels both, which leaves a CRC-32 that starts at zero and has no
    // final inversion; a plain crc32(0, ...) would give another number.
    quint32 crc = quint32(crc32(0xFFFFFFFFUL, data + 4, uInt(bytes.size() - 4))) ^ 0xFFFFFFFFU;
    // One flipped bit makes the stored CRC wrong while the version and body stay as they should
    // be, so a refusal can only come from the CRC.
    if (!goodCrc)
        crc ^= 1;
    qToLittleEndian<quint32>(crc, bytes.data());
    return bytes;
}

struct RawEntry
{
    QByteArray name;
    QByteArray data;
    bool symlink = false;
};

// Writes an archive with exactly these entries, bypassing every check of ours.
void writeRawZip(const QString& path, const QList<RawEntry>& entries)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const RawEntry& e : entries) {
        // The last argument 0 tells libzip not to take over the buffer. It reads the bytes only in
        // zip_close, so the entries must live until then, which the caller's list does.
        zip_source_t* src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t index = zip_file_add(za, e.name.constData(), src, 0);
        ASSERT_GE(index, 0);
        // Unix keeps the file type and mode in the upper 16 bits of the external attributes, hence
        // the shift. The entry's data is then the target of the link.
        if (e.symlink)
            zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(za), 0);
}

QStringList names(const QString& archive)
{
    qm::TTlRestore r;
    r.ZipName = archive;
    QStringList out;
    for (const auto& e : r.Entries())
        out << e.name;
    out.sort();
    return out;
}

} // namespace

// Both kinds of Backups folder are covered, the one under the root and the one inside a company.
// The new archive is itself written into the first, so a backup that did not skip it could pack
// older archives and its own output.
TEST(BackupArchive, AllCompaniesLeavesOutTheBackupsFolder)
{
    QTemporaryDir root;
    writeFile(root.filePath("0001/qmark.db"), companyBytes(17));
    writeFile(root.filePath("0001/Invoices/I00000001.pdf"), "pdf");
    writeFile(root.filePath("Backups/Qmark010126.zip"), "old archive");
    writeFile(root.filePath("0001/Backups/Qmark020126.zip"), "company archive");
    writeFile(root.filePath("QMARK.INI"), "[Application Settings]\n");

    qm::TTlBackup backup;
    backup.RootDir = root.path();
    backup.ZipName = root.filePath("Backups/new.zip");
    backup.Execute();

    EXPECT_EQ(names(backup.ZipName),
              (QStringList{"0001/Invoices/I00000001.pdf", "0001/qmark.db", "QMARK.INI"}));
    EXPECT_EQ(qm::CountCompaniesInBackup(backup.ZipName, kDataFile), 1);
}

TEST(BackupArchive, ArchiveNamesTakeACounterWhenTaken)
{
    QTemporaryDir dir;
    // The date is written as day, month and two-digit year, so 16 December 2026 gives 161226. The
    // counter follows without a separator: with that name taken comes 1612261, then 1612262.
    const QString first = qm::BackupArchiveName(dir.path(), "Qmark", QDate(2026, 12, 16));
    EXPECT_EQ(first, dir.path() + "/Qmark161226.zip");
    EXPECT_EQ(qm::UniqueFileName(first), first);
    writeFile(first, "x");
    EXPECT_EQ(qm::UniqueFileName(first), dir.path() + "/Qmark1612261.zip");
    writeFile(dir.path() + "/Qmark1612261.zip", "x");
    EXPECT_EQ(qm::UniqueFileName(first), dir.path() + "/Qmark1612262.zip");
}

TEST(BackupArchive, EntryNamesThatLeaveTheDestinationAreUnsafe)
{
    struct Case { const char* name; bool safe; };
    // A trailing slash is accepted, as it marks a folder entry. Refused are parent steps, absolute
    // paths, drive letters even without a slash, backslashes, empty or single-dot parts, and the
    // empty name.
    const Case cases[] = {
        {"0001/qmark.db", true},        {"qmark.db", true},          {"0001/Invoices/", true},
        {"../qmark.db", false},         {"0001/../../etc", false},   {"/etc/passwd", false},
        {"C:/Windows/x", false},        {"c:x", false},              {"0001\\..\\x", false},
        {"0001//x", false},             {"./x", false},              {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qm::IsSafeEntryName(QString::fromUtf8(c.name)), c.safe) << c.name;
}

TEST(BackupArchive, KindComesFromWhereTheDataFilesSit)
{
    using qm::BackupKind;
    // A data file at the top means one company, one in a subfolder means all of them, and letter
    // case does not matter. Having both, or none, is no backup, since the destination would be
    // ambiguous or there would be no company to restore.
    EXPECT_EQ(qm::BackupKindOf({"qmark.db", "Invoices/I1.pdf"}, kDataFile), BackupKind::OneCompany);
    EXPECT_EQ(qm::BackupKindOf({"0001/qmark.db"}, kDataFile), BackupKind::AllCompanies);
    EXPECT_EQ(qm::BackupKindOf({"0001/QMARK.DB", "0002/qmark.db"}, kDataFile), BackupKind::AllCompanies);
    EXPECT_EQ(qm::BackupKindOf({"QMARK.INI"}, kDataFile), BackupKind::NotABackup);
    EXPECT_EQ(qm::BackupKindOf({"qmark.db", "0002/qmark.db"}, kDataFile), BackupKind::NotABackup);
}

TEST(BackupArchive, RoundTripRestoresEveryFile)
{
    QTemporaryDir source;
    writeFile(source.filePath("qmark.db"), companyBytes(17));
    writeFile(source.filePath("Invoices/I00000001.pdf"), "pdf");
    QTemporaryDir out;
    qm::TTlBackup backup;
    backup.RootDir = source.path();
    backup.ZipName = out.filePath("b.zip");
    backup.Execute();

    QTemporaryDir dest;
    // The destination already has a data file, so the round trip also covers replacing one. The
    // listing below includes hidden entries and would show a staging folder left behind.
    writeFile(dest.filePath("qmark.db"), "older company");
    qm::TTlRestore restore;
    restore.ZipName = backup.ZipName;
    restore.DestDir = dest.path();
    restore.DataFileName = kDataFile;
    restore.Execute();
    EXPECT_EQ(readFile(dest.filePath("qmark.db")), companyBytes(17));
    EXPECT_EQ(readFile(dest.filePath("Invoices/I00000001.pdf")), QByteArray("pdf"));
    EXPECT_EQ(QDir(dest.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"Invoices", "qmark.db"}));
}

TEST(BackupArchive, RefusedArchivesWriteNothing)
{
    struct Case { const char* what; QList<RawEntry> entries; };
    // Except in the last two cases the data file is good, so the other entry alone must cause the
    // refusal. In the CRC case the invoice comes first: a restore that wrote entries as it met
    // them would leave an Invoices folder behind. Version 18 is one above the version the other
    // tests restore.
    const Case cases[] = {
        {"parent path", {{"qmark.db", companyBytes(17)}, {"../outside.txt", "x"}}},
        {"absolute path", {{"qmark.db", companyBytes(17)}, {"/tmp/qm-outside.txt", "x"}}},
        {"backslash", {{"qmark.db", companyBytes(17)}, {"..\\outside.txt", "x"}}},
        {"symbolic link", {{"qmark.db", companyBytes(17)}, {"link", "/etc/passwd", true}}},
        {"bad CRC", {{"Invoices/I1.pdf", "pdf"}, {"qmark.db", companyBytes(17, false)}}},
        {"newer version", {{"qmark.db", companyBytes(18)}}},
    };
    for (const auto& c : cases) {
        QTemporaryDir work;
        const QString dest = work.filePath("company");
        writeFile(dest + "/qmark.db", "the company as it was");
        const QString archive = work.filePath("bad.zip");
        writeRawZip(archive, c.entries);

        qm::TTlRestore restore;
        restore.ZipName = archive;
        restore.DestDir = dest;
        restore.DataFileName = kDataFile;
        EXPECT_THROW(restore.Execute(), qm::EBackupError) << c.what;
        EXPECT_EQ(readFile(dest + "/qmark.db"), QByteArray("the company as it was")) << c.what;
        EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"qmark.db"})
            << c.what;
        // From the company folder, "../outside.txt" would land here in the work folder.
        EXPECT_FALSE(QFile::exists(work.filePath("outside.txt"))) << c.what;
    }
}

TEST(BackupArchive, RunTimeFilesAreKnownByTheirNames)
{
    struct Case { const char* path; bool runTime; };
    // Lock files, names ending in ".$$$", the ".BAK.new" copy and whatever lies in a ".restore-"
    // folder at any depth count as run-time files. QMARK.BAK does not, because it is a finished
    // copy, and "lck" as the stem of a name is not enough.
    const Case cases[] = {
        {"Qmark.lck", true},
        {"QMARK.LCK", true},
        {"0001/QMARK.$$$", true},
        {"0001/QMARK.BAK.new", true},
        {".restore-a1b2c3/0001/QMARK.DB", true},
        {"0001/.restore-a1b2c3/", true},
        {"0001/QMARK.DB", false},
        {"0001/QMARK.BAK", false},
        {"QMARK.INI", false},
        {"Reports/lck.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qm::IsRunTimeFile(QString::fromLatin1(c.path)), c.runTime) << c.path;
}

TEST(BackupArchive, AFailureTellsTheMessageAloneAndKeepsItsKindForTheTrace)
{
    QTemporaryDir work;
    writeFile(work.filePath("notes.zip"), "not a zip archive");
    qm::TTlRestore restore;
    restore.ZipName = work.filePath("notes.zip");
    try {
        (void)restore.Entries();
        ADD_FAILURE() << "nothing raised";
    } catch (const qm::EBackupError& e) {
        // The message is what the user reads, so the kind must not show up in it in brackets; it
        // is available from kind() alone.
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Cannot open "))) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QLatin1Char('['))) << e.text().toStdString();
        EXPECT_EQ(e.kind(), QStringLiteral("EZipError"));
    }
}

// Entries are streamed and held to the limits: one that declares, or turns
// out to hold, more than the entry limit, or entries that together pass the
// free space, refuse the whole archive before a byte is written, and say why.
TEST(BackupArchive, EntriesPastTheLimitsAreRefusedBeforeAnythingIsWritten)
{
    const qint64 MiB = qint64(1) << 20;
    const QByteArray bomb(8 * MiB, '\0'); // a few kilobytes packed
    struct Case
    {
        const char* what;
        QList<RawEntry> entries;
        QByteArray lyingEntry; // declares declaredSize instead of its own
        quint32 declaredSize;
        qm::RestoreLimits limits;
        const char* says;
    };
    // 1850000000 bytes is above one GiB, and the largest plausible company is below that, so the
    // first two cases need no limits of their own. In the last, each file of 1 MiB is within the 2
    // MiB entry limit, but the two make 2 MiB, one byte over the total of 2 MiB - 1 even before
    // the data file is counted.
    const Case cases[] = {
        {"a declared size past the largest company file",
         {{"qmark.db", companyBytes(17)}, {"Documents/letter.rtf", "tiny"}},
         "Documents/letter.rtf", 1850000000u, {}, "Documents/letter.rtf in the backup would unpack to more than"},
        {"a data file that declares too much", {{"qmark.db", companyBytes(17)}}, "qmark.db", 1850000000u, {},
         "qmark.db in the backup would unpack to more than"},
        {"an honest bomb", {{"qmark.db", companyBytes(17)}, {"Documents/big.pdf", bomb}}, {}, 0,
         {MiB, 64 * MiB, -1}, "Documents/big.pdf in the backup would unpack to more than 1.0 MB"},
        {"a bomb that declares little", {{"qmark.db", companyBytes(17)}, {"Documents/big.pdf", bomb}},
         "Documents/big.pdf", 100u, {MiB, 64 * MiB, -1},
         "Documents/big.pdf in the backup would unpack to more than 1.0 MB"},
        {"more than the free space together",
         {{"qmark.db", companyBytes(17)}, {"a.pdf", QByteArray(MiB, 'a')}, {"b.pdf", QByteArray(MiB, 'b')}}, {}, 0,
         {2 * MiB, 2 * MiB - 1, 2 * MiB + 64}, "The backup would unpack to more than the 2.0 MB free on the disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir work;
        const QString dest = work.filePath("company");
        writeFile(dest + "/qmark.db", "the company as it was");
        const QString archive = work.filePath("bad.zip");
        writeRawZip(archive, c.entries);
        if (!c.lyingEntry.isEmpty())
            ASSERT_EQ(qm::test::SetDeclaredSize(archive, c.lyingEntry, c.declaredSize), 2);
        // The archive stays small although it unpacks to megabytes, so its size on disk cannot be
        // what gets it refused.
        EXPECT_LT(QFileInfo(archive).size(), 64 * 1024);

        qm::TTlRestore restore;
        restore.ZipName = archive;
        restore.DestDir = dest;
        restore.DataFileName = kDataFile;
        // Only limits with a positive entry size replace those of the restore; a case with empty
        // limits runs with the ones the restore finds for itself.
        if (c.limits.entryBytes > 0)
            restore.Limits = c.limits;
        try {
            restore.Execute();
            ADD_FAILURE() << "restored";
        } catch (const qm::EBackupError& e) {
            EXPECT_EQ(e.kind(), QStringLiteral("ETooLarge")) << e.text().toStdString();
            EXPECT_TRUE(e.text().startsWith(QLatin1String(c.says))) << e.text().toStdString();
            EXPECT_TRUE(e.text().endsWith(QLatin1String("Nothing has been written."))) << e.text().toStdString();
        }
        EXPECT_EQ(readFile(dest + "/qmark.db"), QByteArray("the company as it was"));
        EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"qmark.db"});

        // One entry alone, in memory, is held to the same limit.
        if (!c.lyingEntry.isEmpty()) {
            // ExtractToStream needs no destination, so clearing DestDir shows that its limit does
            // not depend on one. The limits set above still apply.
            restore.DestDir.clear();
            EXPECT_THROW((void)restore.ExtractToStream(QString::fromLatin1(c.lyingEntry)), qm::EBackupError);
        }
    }
}

// The entries together are held to the total twice: by the sizes they
// declare, before any is unpacked, and by what they turn out to hold, before
// any is written. Each entry alone stays under its own limit.
TEST(BackupArchive, TheTotalHoldsByWhatEntriesDeclareAndByWhatTheyHold)
{
    const qint64 KiB = 1024;
    const qint64 MiB = KiB * KiB;
    const QByteArray piece(900 * KiB, 'x'); // a few kilobytes packed
    struct Case
    {
        const char* what;
        quint32 declaredSize; // of each piece; 0 for its own
        bool unpacked;        // whether the refusal may come while unpacking
    };
    // Three pieces of 900 KiB make 2700 KiB against a total of 2048 KiB, while each is under the
    // entry limit of 1024 KiB. When they declare 100 bytes each, the declared sum passes and only
    // the real bytes count: two pieces make 1800 KiB, and the third goes over.
    const Case cases[] = {
        {"pieces that declare 100 bytes and hold 900 KiB each", 100u, true},
        {"pieces whose declared sizes pass the total", 0u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir work;
        const QString dest = work.filePath("company");
        writeFile(dest + "/qmark.db", "the company as it was");
        const QString archive = work.filePath("bad.zip");
        writeRawZip(archive, {{"qmark.db", companyBytes(17)},
                              {"Documents/a.pdf", piece},
                              {"Documents/b.pdf", piece},
                              {"Documents/c.pdf", piece}});
        if (c.declaredSize) {
            for (const QByteArray name : {"Documents/a.pdf", "Documents/b.pdf", "Documents/c.pdf"})
                ASSERT_EQ(qm::test::SetDeclaredSize(archive, name, c.declaredSize), 2);
        }
        EXPECT_LT(QFileInfo(archive).size(), 64 * 1024);

        qm::TTlRestore restore;
        restore.ZipName = archive;
        restore.DestDir = dest;
        restore.DataFileName = kDataFile;
        restore.Limits = qm::RestoreLimits{MiB, 2 * MiB, -1};
        QStringList unpacking;
        // Collects the names reported during unpacking; calls without a name are left out. An
        // empty list therefore shows that the refusal came before the first entry was unpacked.
        restore.OnProgress = [&unpacking](const QString& name, double) {
            if (!name.isEmpty())
                unpacking << name;
        };
        try {
            restore.Execute();
            ADD_FAILURE() << "restored";
        } catch (const qm::EBackupError& e) {
            EXPECT_EQ(e.kind(), QStringLiteral("ETooLarge")) << e.text().toStdString();
            // With -1 as the free space, the message gives the total limit and does not mention
            // the disk.
            EXPECT_EQ(e.text(), QStringLiteral("The backup would unpack to more than 2.0 MB. Nothing has been written."));
        }
        if (!c.unpacked) {
            EXPECT_EQ(unpacking, QStringList());
        }
        EXPECT_EQ(readFile(dest + "/qmark.db"), QByteArray("the company as it was"));
        EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"qmark.db"});
    }
}

// Without limits given, a restore takes them from the destination's disk: no
// entry past the largest plausible company, nothing past the free space less
// a reserve.
TEST(BackupArchive, TheLimitsComeFromTheFreeSpaceAndTheLargestPlausibleCompany)
{
    QTemporaryDir work;
    // The folder does not exist yet, nor do its parents below the work folder, so the free space
    // has to be found from a folder further up.
    const qm::RestoreLimits limits = qm::RestoreLimitsFor(work.filePath("not/yet/made"));
    const qint64 free = QStorageInfo(work.path()).bytesAvailable();
    ASSERT_GT(limits.freeBytes, 0);
    // Other processes can write to the disk between the two readings, so they may differ by up to
    // 64 MiB.
    EXPECT_LE(std::abs(limits.freeBytes - free), qint64(64) << 20);
    EXPECT_EQ(limits.totalBytes, std::max<qint64>(0, limits.freeBytes - qm::RestoreDiskReserveBytes));
    EXPECT_EQ(limits.entryBytes, std::min(qm::LargestPlausibleCompanyBytes, limits.totalBytes));
    EXPECT_LT(qm::LargestPlausibleCompanyBytes, qint64(1) << 30);
}

namespace {

// Every file below a folder, by its path inside it, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    // The path is cleaned and ends in exactly one slash, so cutting off its length leaves a
    // relative name without a leading slash.
    const QString root = QDir::cleanPath(folder) + u'/';
    QMap<QString, QByteArray> files;
    // Hidden files are listed so that remains of a staging folder show up in a comparison. Folders
    // are not, so an empty one goes unnoticed here; tests that care about those also compare a
    // folder listing.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path.mid(root.size()), readFile(path));
    }
    return files;
}

mode_t modeOf(const QString& path)
{
    // lstat looks at a link itself and not at its target. The check is an EXPECT because a gtest
    // ASSERT cannot be used in a function that returns a value; after a failure the zeroed struct
    // gives mode 0. The mask drops the file type but keeps the setgid bit.
    struct stat st{};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

gid_t groupOf(const QString& path)
{
    struct stat st{};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_gid;
}

void setMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// Every new file is made as open as the process allows, so only the code
// under test decides who may read what it writes.
class OpenUmask
{
public:
    // umask sets the new mask and returns the old one. It belongs to the whole process, so the
    // destructor puts it back even when an ASSERT leaves the test early.
    OpenUmask() : saved_(::umask(0)) {}
    ~OpenUmask() { ::umask(saved_); }

private:
    mode_t saved_;
};

// What a test stops a swap with, as a kill would: nothing catches it.
struct Killed
{
};

// A company folder as it is, and an archive of it as it was at another time.
struct SwapScene
{
    // The order of these members matters: dest is built from work, and archive from dest, and
    // members are initialized as declared.
    QTemporaryDir work;
    QString dest = work.filePath("0001") + u'/';
    QString archive = dest + "Invoices/backup.zip"; // lies in a folder the restore clears
    // The two maps differ in every way a restore must handle: files changed since, a file issued
    // since, files and a folder only in the archive, and a folder the archive does not know.
    QMap<QString, QByteArray> before{
        {"QMARK.DB", companyBytes(17, true, "the company now")},
        {"Invoices/I00000001.pdf", "invoice 1 now"},
        {"Invoices/I00000002.pdf", "invoice 2, issued since the backup"},
        {"Notes/a.txt", "note now"},
        {"Kept/other.txt", "not in the backup"},
    };
    QMap<QString, QByteArray> inArchive{
        {"QMARK.DB", companyBytes(17, true, "the company at the backup")},
        {"Invoices/I00000001.pdf", "invoice 1 at the backup"},
        {"Notes/a.txt", "note at the backup"},
        {"Notes/b.txt", "a second note"},
        {"Letters/new.txt", "a folder the company did not have"},
    };
    QByteArray zipBytes;

    SwapScene()
    {
        QList<RawEntry> entries;
        for (auto it = inArchive.cbegin(); it != inArchive.cend(); ++it)
            entries.append({it.key().toUtf8(), it.value()});
        // The archive is built outside the company folder, where reset() does not delete it. Its
        // bytes join the old state only here, because they do not exist before the zip is written.
        writeRawZip(work.filePath("made.zip"), entries);
        zipBytes = readFile(work.filePath("made.zip"));
        before.insert("Invoices/backup.zip", zipBytes);
    }
    void reset()
    {
        // Starting from an empty folder keeps one round from seeing what the last one left. The
        // archive is written back with the other files, as it is part of the old state.
        QDir(dest).removeRecursively();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            writeFile(dest + it.key(), it.value());
    }
    QMap<QString, QByteArray> after() const
    {
        // Invoice 2 is missing here because Invoices is cleared as a whole. Kept is not cleared,
        // so its file stays, and the archive stays although it lies in the cleared folder.
        QMap<QString, QByteArray> files = inArchive;
        files.insert("Kept/other.txt", before.value("Kept/other.txt"));
        files.insert("Invoices/backup.zip", zipBytes);
        return files;
    }
    qm::TTlRestore restore() const
    {
        qm::TTlRestore r;
        r.ZipName = archive;
        r.DestDir = dest;
        r.DataFileName = "QMARK.DB";
        return r;
    }
    // Invoices is the folder to clear, and the last argument names the archive that must survive
    // the clearing.
    void commit(qm::TTlRestore& r, const QString& staging) const { r.Commit(staging, {dest + "Invoices"}, archive); }
};

} // namespace

// Stopped at any step, a restore leaves a company that the next start makes
// the old one or the new one, whole; its data file is never missing, not even
// before that start. A step that fails instead puts every file back and says
// why.
TEST(RestoreSwap, AStopAtAnyStepLeavesTheOldOrTheNewCompany)
{
    SwapScene scene;
    for (const bool kill : {true, false}) {
        int steps = 0;
        // The number of steps is not known beforehand. Each round stops one step later than the
        // one before, until a commit returns without having been stopped.
        for (int k = 0;; ++k) {
            SCOPED_TRACE((kill ? "killed at step " : "failed at step ") + std::to_string(k));
            scene.reset();
            qm::TTlRestore r = scene.restore();
            // Staging is done before the hook is set, so the steps counted are those of the
            // commit.
            const QString staging = r.Stage();
            int calls = 0;
            QString stoppedAt;
            qm::SetRestoreStepHook([&](const QString& step) {
                // Only call number k stops the commit. The counter goes on rising, so steps taken
                // while files are being put back do not fail a second time.
                if (calls++ != k)
                    return;
                stoppedAt = step;
                if (kill)
                    throw Killed{};
                throw qm::Exception(QStringLiteral("Cannot write %1: Input/output error").arg(step));
            });
            QString message;
            bool stopped = true;
            try {
                scene.commit(r, staging);
                stopped = false;
            } catch (const Killed&) {
            } catch (const qm::EBackupError& e) {
                message = e.text();
            }
            // The hook holds references to locals of this round, so it must be gone before they
            // are. Clearing it here also lets the recovery below run undisturbed.
            qm::SetRestoreStepHook({});
            if (!stopped) {
                // A failure while deleting the old files leaves them to the next start.
                (void)qm::RecoverCompanyFolders(scene.work.path(), "QMARK.DB");
                // This is the end of the loop: the new company must be in place. In the failing
                // mode it may come before the last step, as a step that fails during the deletion
                // no longer undoes the restore.
                EXPECT_EQ(filesBelow(scene.dest), scene.after());
                steps = k;
                break;
            }
            if (kill) {
                // Checked before the recovery runs, since the recovery could itself bring back a
                // missing data file and hide the gap.
                EXPECT_TRUE(QFileInfo(scene.dest + "QMARK.DB").isFile()) << stoppedAt.toStdString();
                (void)qm::RecoverCompanyFolders(scene.work.path(), "QMARK.DB");
                const QMap<QString, QByteArray> files = filesBelow(scene.dest);
                EXPECT_TRUE(files == scene.before || files == scene.after())
                    << stoppedAt.toStdString() << ": " << QStringList(files.keys()).join(u' ').toStdString();
            } else {
                // No recovery is called here: after a failure the commit must already have put the
                // files back by itself.
                EXPECT_EQ(filesBelow(scene.dest), scene.before) << stoppedAt.toStdString();
                EXPECT_TRUE(message.startsWith("Cannot write " + stoppedAt + ": Input/output error")) << message;
                EXPECT_TRUE(message.endsWith("Nothing has been restored: the files are as they were.")) << message;
            }
        }
        // Without this the test would pass with a hook that is never called, as the first round
        // would then simply succeed.
        EXPECT_GT(steps, 10);
    }
}

// A file system that refuses a step, with its own reason: a folder where a
// restored file goes, a file where a restored folder goes.
TEST(RestoreSwap, AFailedRenamePutsEveryFileBackAndNamesTheFileAndTheReason)
{
    SwapScene scene;
    struct Case
    {
        const char* what;
        std::function<void()> plant;
        QString says;
    };
    // In the first case Notes/b.txt is a folder where the archive has a file. In the second
    // Letters is a file, so Letters/new.txt has no folder to go into. The endings of the messages
    // are the system's own error texts.
    const Case cases[] = {
        {"a folder in the way",
         [&] { writeFile(scene.dest + "Notes/b.txt/inside.txt", "in the way"); },
         "Cannot replace " + scene.dest + "Notes/b.txt: Is a directory"},
        {"a file in the way",
         [&] { writeFile(scene.dest + "Letters", "a file named like the folder"); },
         "Cannot replace " + scene.dest + "Letters/new.txt: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.reset();
        c.plant();
        // Taken after planting, so the obstacle counts as part of what must be unchanged. The
        // listing beside it catches empty folders, which the map of files cannot show.
        const QMap<QString, QByteArray> planted = filesBelow(scene.dest);
        const QStringList listed =
            QDir(scene.dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        qm::TTlRestore r = scene.restore();
        try {
            scene.commit(r, r.Stage());
            ADD_FAILURE() << "the restore went through";
        } catch (const qm::EBackupError& e) {
            EXPECT_TRUE(e.text().startsWith(c.says)) << e.text();
            EXPECT_TRUE(e.text().endsWith("Nothing has been restored: the files are as they were.")) << e.text();
        }
        EXPECT_EQ(filesBelow(scene.dest), planted);
        EXPECT_EQ(QDir(scene.dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), listed)
            << "no new folder and no staging folder is left";
    }
}

// A restored file takes the mode and group of the file it replaces, a new one
// those of its folder; nothing is left writable by everyone.
TEST(RestoreSwap, RestoredFilesKeepTheModesAndGroupOfWhereTheyGo)
{
    SwapScene scene;
    scene.reset();
    const gid_t shared = 4242;
    // The owner value -1 leaves the owner alone. Giving a folder a group the process is not in
    // takes privileges, and without them the test ends here as failed.
    ASSERT_EQ(::chown(QFile::encodeName(scene.dest).constData(), uid_t(-1), shared), 0);
    setMode(scene.dest, 02750);
    setMode(scene.dest + "QMARK.DB", 0600);
    setMode(scene.dest + "Notes/a.txt", 0660);

    // Opened only after the scene was written, so files the restore leaves alone, such as
    // Kept/other.txt, do not get loose modes from the test itself.
    OpenUmask open;
    qm::TTlRestore r = scene.restore();
    scene.commit(r, r.Stage());

    EXPECT_EQ(modeOf(scene.dest + "QMARK.DB"), mode_t(0600));
    EXPECT_EQ(modeOf(scene.dest + "Notes/a.txt"), mode_t(0660));
    // The new folder takes over 02750, setgid bit included. A new file gets the folder's mode
    // without that bit and without execute: 0750 becomes 0640.
    EXPECT_EQ(modeOf(scene.dest + "Letters"), mode_t(02750));
    EXPECT_EQ(groupOf(scene.dest + "Letters"), shared);
    EXPECT_EQ(modeOf(scene.dest + "Letters/new.txt"), mode_t(0640));
    EXPECT_EQ(groupOf(scene.dest + "Letters/new.txt"), shared);
    QDirIterator it(scene.dest, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith("backup.zip"))
            continue; // the test's own file
        EXPECT_EQ(modeOf(path) & S_IWOTH, mode_t(0)) << path.toStdString();
    }
}

// An archive is no more readable than the least readable file in it.
TEST(BackupArchive, AnArchiveIsNoMoreReadableThanItsFiles)
{
    struct Case
    {
        mode_t company;
        mode_t invoice;
        mode_t archive;
    };
    // The archive gets the permissions common to all files, less write access for others than the
    // owner. So 0660 and 0664 have 0660 in common, which becomes 0640.
    const Case cases[] = {
        {0600, 0600, 0600},
        {0600, 0644, 0600},
        {0640, 0644, 0640},
        {0660, 0664, 0640},
        {0644, 0644, 0644},
    };
    OpenUmask open;
    for (const Case& c : cases) {
        // The modes are printed in decimal here, so 0600 reads as 384.
        SCOPED_TRACE(std::to_string(c.company) + " " + std::to_string(c.invoice));
        QTemporaryDir source;
        writeFile(source.filePath("qmark.db"), companyBytes(17));
        writeFile(source.filePath("Invoices/I00000001.pdf"), "pdf");
        setMode(source.filePath("qmark.db"), c.company);
        setMode(source.filePath("Invoices/I00000001.pdf"), c.invoice);
        QTemporaryDir out;
        qm::TTlBackup backup;
        backup.RootDir = source.path();
        backup.ZipName = out.filePath("b.zip");
        backup.Execute();
        EXPECT_EQ(modeOf(backup.ZipName), c.archive);
    }
}

// A backup that was stopped leaves its unfinished archive in the backup
// folder, where no start looks; the next backup into that folder removes it,
// but not one that may still be written elsewhere, nor another program's.
TEST(BackupArchive, TheNextBackupRemovesTheArchiveOfAStoppedOne)
{
    QTemporaryDir source;
    writeFile(source.filePath("qmark.db"), companyBytes(17));
    QTemporaryDir out;
    const QDateTime now = QDateTime::currentDateTime();
    struct Left
    {
        const char* name;
        int minutesAgo;
        bool stays;
    };
    // The first two look like unfinished archives and are old enough to go, the second although it
    // belongs to another date. One minute is too recent, as that archive may still be growing.
    // Photos is not a backup name, and "notes" has five characters where the others have six.
    const Left left[] = {{"Qmark1503241.zip.ab12CD", 20, false},
                         {"Qmark150324.zip.Q9w8E7", 6, false},
                         {"Qmark1503242.zip.zz99YY", 1, true},
                         {"Photos.zip.ab12CD", 20, true},
                         {"Qmark1503241.zip.notes", 20, true}};
    for (const Left& l : left) {
        writeFile(out.filePath(l.name), "part of an archive");
        QFile f(out.filePath(l.name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The time is set after the content is written, since writing would set it to now; 20
        // minutes ago is 1200 seconds back.
        ASSERT_TRUE(f.setFileTime(now.addSecs(-60 * l.minutesAgo), QFileDevice::FileModificationTime));
    }
    qm::TTlBackup backup;
    backup.RootDir = source.path();
    backup.ZipName = out.filePath("Qmark1503241.zip");
    backup.Execute();
    EXPECT_TRUE(QFileInfo::exists(backup.ZipName));
    for (const Left& l : left)
        EXPECT_EQ(QFileInfo::exists(out.filePath(l.name)), l.stays) << l.name;
}

// At start, the files of writes that were stopped go from every company no
// one has open and from the data root, without a word; the copy a save keeps
// while it runs becomes the ".BAK" when the save had put its new file in
// place, and goes when it had not.
TEST(CompanyRecovery, WritesThatDidNotEndLeaveNothingAfterTheNextStart)
{
    const QByteArray current = companyBytes(17, true, "the company");
    const QByteArray before = companyBytes(17, true, "the generation before");
    const QByteArray older = companyBytes(17, true, "the generation before that");
    // Before the new file is in place, QMARK.BAK.new is a hard link to QMARK.DB, so both names
    // lead to one file and the copy holds nothing extra. Once it is in place they are two files,
    // and the copy is the only one with the generation before.
    for (const bool placed : {true, false}) {
        SCOPED_TRACE(placed ? "stopped once the new file was in place" : "stopped before");
        QTemporaryDir root;
        writeFile(root.filePath("0001/QMARK.DB"), current);
        writeFile(root.filePath("0001/QMARK.BAK"), older);
        if (placed)
            writeFile(root.filePath("0001/QMARK.BAK.new"), before);
        else
            ASSERT_EQ(::link(QFile::encodeName(root.filePath("0001/QMARK.DB")).constData(),
                             QFile::encodeName(root.filePath("0001/QMARK.BAK.new")).constData()), 0);
        // Unfinished files are planted in the company folder, in a subfolder of it and in the data
        // root, so the cleaning has to reach all three.
        for (const char* name : {"0001/QMARK.$$$", "0001/COMPANY.INI.aB3dE6fG.$$$",
                                 "0001/Invoices/I00000001.pdf.x1Y2z3Q4.$$$", "COMPANIES.INI.Zz09aa11.$$$"})
            writeFile(root.filePath(name), "half written");
        writeFile(root.filePath("0001/Invoices/I00000001.pdf"), "%PDF-1.4 a document");
        writeFile(root.filePath("0001/COMPANY.INI"), "[Settings]\n");

        EXPECT_TRUE(qm::RecoverCompanyFolders(root.path(), "QMARK.DB").isEmpty());
        QStringList left;
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            left << it.next().mid(root.path().size() + 1);
        left.sort();
        EXPECT_EQ(left, QStringList({"0001/COMPANY.INI", "0001/Invoices/I00000001.pdf", "0001/QMARK.BAK",
                                     "0001/QMARK.DB"}));
        EXPECT_EQ(readFile(root.filePath("0001/QMARK.DB")), current);
        EXPECT_EQ(readFile(root.filePath("0001/QMARK.BAK")), placed ? before : older);
    }
}

// At start, a company folder without its data file gets the newest complete
// copy found in it, and the user is told what was found.
TEST(CompanyRecovery, AFolderWithoutItsDataFileGetsTheNewestCompleteCopy)
{
    const QByteArray older = companyBytes(17, true, "kept by the save before the last");
    const QByteArray newer = companyBytes(17, true, "unpacked by a restore");
    const QByteArray saving = companyBytes(17, true, "a save's whole file");
    // With three bytes cut off the end, the stored CRC no longer fits the rest, although the head
    // is still whole.
    const QByteArray torn = saving.left(saving.size() - 3);
    struct File
    {
        const char* name;
        QByteArray bytes;
        int minutesAgo;
    };
    struct Case
    {
        const char* what;
        QList<File> files;
        QByteArray recovered; // empty: no data file afterwards
        QStringList says;
    };
    // The choice goes by completeness first and by age second. A restored copy of 5 minutes ago
    // wins over a backup of 60 minutes ago, but a torn save file of 1 minute ago loses to that
    // same backup. With nothing whole, no data file is made and the user is only told.
    const Case cases[] = {
        {"a stopped restore",
         {{"QMARK.BAK", older, 60}, {".restore-a1B2c3/QMARK.DB", newer, 5}},
         newer,
         {"has no company file QMARK.DB", "QMARK.BAK (the copy kept by the save before the last), saved",
          "recovered from the newest complete one: a restored copy in .restore-a1B2c3 that was not yet in place"}},
        {"a whole save file", {{"QMARK.$$$", saving, 1}, {"QMARK.BAK", older, 60}}, saving,
         {"recovered from the newest complete one: QMARK.$$$ (the file of a save that did not end)"}},
        {"a torn save file", {{"QMARK.$$$", torn, 1}, {"QMARK.BAK", older, 60}}, older,
         {"QMARK.$$$ (the file of a save that did not end), saved", "damaged or incomplete",
          "recovered from the newest complete one: QMARK.BAK"}},
        {"nothing whole", {{"QMARK.$$$", torn, 1}, {"QMARK.BAK", torn, 60}}, {}, {"None of them is a complete company file"}},
        {"a restore's files of all companies",
         {{"../.restore-x9y8z7/0002/QMARK.DB", newer, 2}, {"QMARK.BAK", older, 60}},
         newer,
         {"a restored copy in .restore-x9y8z7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        // Company 0001 has its data file and must come through unchanged and unmentioned, though
        // its stopped unpacking is removed. Backups has no data file either, but must not be taken
        // for a company.
        writeFile(root.filePath("0001/QMARK.DB"), companyBytes(17));
        writeFile(root.filePath("0001/.restore-old111/Invoices/I1.pdf"), "an unpacking that was stopped");
        writeFile(root.filePath("Backups/qmark161226.zip"), "an archive");
        const QDateTime now = QDateTime::currentDateTime();
        for (const File& file : c.files) {
            // Cleaning the path resolves the "..", so one case can put its file into a staging
            // folder in the data root, beside the company folders.
            const QString path = QDir::cleanPath(root.filePath("0002/" + QString::fromLatin1(file.name)));
            writeFile(path, file.bytes);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(now.addSecs(-60 * file.minutesAgo), QFileDevice::FileModificationTime));
        }

        const QStringList told = qm::RecoverCompanyFolders(root.path(), "QMARK.DB");
        // Exactly one message is expected, the one about 0002.
        ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
        for (const QString& part : c.says)
            EXPECT_TRUE(told.first().contains(part)) << told.first() << "\nlacks: " << part;
        EXPECT_EQ(QFileInfo::exists(root.filePath("0002/QMARK.DB")), !c.recovered.isEmpty());
        if (!c.recovered.isEmpty())
            EXPECT_EQ(readFile(root.filePath("0002/QMARK.DB")), c.recovered);
        // The stopped unpackings are gone; every other file stays.
        EXPECT_FALSE(QFileInfo::exists(root.filePath("0001/.restore-old111")));
        EXPECT_FALSE(QFileInfo::exists(root.filePath("0002/.restore-a1B2c3")));
        EXPECT_FALSE(QFileInfo::exists(root.filePath(".restore-x9y8z7")));
        EXPECT_EQ(readFile(root.filePath("0001/QMARK.DB")), companyBytes(17));
        EXPECT_TRUE(QFileInfo::exists(root.filePath("Backups/qmark161226.zip")));
        // Once the data file is back, the next start has nothing to report. The case without a
        // whole copy is left out, as its folder still lacks one.
        if (!c.recovered.isEmpty()) {
            EXPECT_TRUE(qm::RecoverCompanyFolders(root.path(), "QMARK.DB").isEmpty()) << "a second start finds nothing";
        }
    }
}
