#include "app/backup_archive.h"
#include "common/test_support.h"
#include "zip_craft.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sys/stat.h>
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
QByteArray companyBytes(qint32 version, bool goodCrc = true)
{
    QByteArray bytes(12, '\0');
    qToLittleEndian<qint32>(version, bytes.data() + 4);
    qToLittleEndian<qint32>(269, bytes.data() + 8);
    bytes += QByteArray("body of the company", 19);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    quint32 crc = quint32(crc32(0xFFFFFFFFUL, data + 4, uInt(bytes.size() - 4))) ^ 0xFFFFFFFFU;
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
        zip_source_t* src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t index = zip_file_add(za, e.name.constData(), src, 0);
        ASSERT_GE(index, 0);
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
        EXPECT_FALSE(QFile::exists(work.filePath("outside.txt"))) << c.what;
    }
}

TEST(BackupArchive, ClearFolderKeepsOnlyTheNamedFile)
{
    QTemporaryDir root;
    writeFile(root.filePath("Support/a.txt"), "a");
    writeFile(root.filePath("Support/sub/b.txt"), "b");
    writeFile(root.filePath("Support/keep/backup.zip"), "zip");
    qm::ClearFolder(root.filePath("Support"), root.filePath("Support/keep/backup.zip"));
    EXPECT_TRUE(QFile::exists(root.filePath("Support/keep/backup.zip")));
    EXPECT_FALSE(QFile::exists(root.filePath("Support/a.txt")));
    EXPECT_FALSE(QDir(root.filePath("Support/sub")).exists());

    writeFile(root.filePath("Other/c.txt"), "c");
    qm::ClearFolder(root.filePath("Other"), QString());
    EXPECT_FALSE(QDir(root.filePath("Other")).exists());
}

TEST(BackupArchive, RunTimeFilesAreKnownByTheirNames)
{
    struct Case { const char* path; bool runTime; };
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
        EXPECT_LT(QFileInfo(archive).size(), 64 * 1024);

        qm::TTlRestore restore;
        restore.ZipName = archive;
        restore.DestDir = dest;
        restore.DataFileName = kDataFile;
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
            restore.DestDir.clear();
            EXPECT_THROW((void)restore.ExtractToStream(QString::fromLatin1(c.lyingEntry)), qm::EBackupError);
        }
    }
}

// Without limits given, a restore takes them from the destination's disk: no
// entry past the largest plausible company, nothing past the free space less
// a reserve.
TEST(BackupArchive, TheLimitsComeFromTheFreeSpaceAndTheLargestPlausibleCompany)
{
    QTemporaryDir work;
    const qm::RestoreLimits limits = qm::RestoreLimitsFor(work.filePath("not/yet/made"));
    const qint64 free = QStorageInfo(work.path()).bytesAvailable();
    ASSERT_GT(limits.freeBytes, 0);
    EXPECT_LE(std::abs(limits.freeBytes - free), qint64(64) << 20);
    EXPECT_EQ(limits.totalBytes, std::max<qint64>(0, limits.freeBytes - qm::RestoreDiskReserveBytes));
    EXPECT_EQ(limits.entryBytes, std::min(qm::LargestPlausibleCompanyBytes, limits.totalBytes));
    EXPECT_LT(qm::LargestPlausibleCompanyBytes, qint64(1) << 30);
}
