#include "store/tollis_system.h"

#include "platform/clock.h"
#include "platform/service.h"
#include "store/company_file.h"
#include "store/company_fixture.h"
#include "store/fake_system_host.h"
#include "store/failing_file_system.h"

#include "common/file_modes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <utility>

namespace qm {
namespace {

using test::FakePlace;
using test::FakeSystemHost;
using test::ReadAll;

using test::FailingFileSystem;

class CompanySaveTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(place.dir.isValid());
        sys.SetPlace(&place);
        sys.SetFileSystem(&fs);
        sys.SetHost(&host);
        sys.SetCompanyKey(FakePlace::key());
        test::BuildSmallCompany(sys);
        names = place.FileNames();
    }

    void saveAs(const char* name)
    {
        sys.Company().Company_Name.assign(name);
        sys.SaveCurrentCompany(false);
    }

    // The company name in a data file, read back through a fresh object.
    QString nameIn(const QString& path)
    {
        TTollisSystem s;
        (void)s.Open(path);
        return s.Company().Company_Name.text();
    }

    QStringList folder() const { return QDir(place.dir.path()).entryList(QDir::Files, QDir::Name); }

    FixedClock clock{QDate(2026, 12, 16)};
    ServiceInstall<Clock> clockInstall{clock};
    FakePlace place;
    FailingFileSystem fs;
    FakeSystemHost host;
    TTollisSystem sys;
    CompanyFileNames names;
};

TEST_F(CompanySaveTest, DataFileAndBackupHoldTheLastTwoGenerations)
{
    saveAs("Gen1");
    EXPECT_EQ(folder(), QStringList{"QMARK.DB"});
    saveAs("Gen2");
    EXPECT_EQ(nameIn(names.data), "Gen2");
    EXPECT_EQ(nameIn(names.backup), "Gen1");
    saveAs("Gen3");
    EXPECT_EQ(nameIn(names.data), "Gen3");
    EXPECT_EQ(nameIn(names.backup), "Gen2");
    EXPECT_EQ(folder(), (QStringList{"QMARK.BAK", "QMARK.DB"}));
    EXPECT_TRUE(host.events.contains("progress 10"));
    EXPECT_EQ(host.events.last(), "progress 100");
}

// The date of the last save follows the clock forward but never back: a
// workstation whose clock is behind keeps the later date another wrote.
TEST_F(CompanySaveTest, TheDateOfTheLastSaveNeverGoesBack)
{
    const Date today = QDateToDate(QDate(2026, 12, 16));
    const struct
    {
        Date before, after;
    } cases[] = {{0, today}, {today - 3, today}, {today, today}, {today + 1, today + 1}, {today + 40, today + 40}};
    for (const auto& c : cases) {
        sys.Company().System_Date = c.before;
        sys.SaveCurrentCompany(false);
        EXPECT_EQ(sys.Company().System_Date, c.after) << c.before;
        TTollisSystem disk;
        (void)disk.Open(names.data);
        EXPECT_EQ(disk.Company().System_Date, c.after) << c.before;
    }
}

// When memory last matched the file: the open, then each save that wrote
// it, but not one that failed.
TEST_F(CompanySaveTest, TheTimeOfTheLastOpenOrSaveIsKept)
{
    EXPECT_FALSE(sys.LastStoredAt().isValid());
    clock.set(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
    sys.SaveCurrentCompany(false);
    EXPECT_EQ(sys.LastStoredAt(), QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
    EXPECT_TRUE(sys.LastStoredBySave());

    clock.set(QDateTime(QDate(2026, 12, 16), QTime(10, 5)));
    fs.calls.clear();
    fs.failAt = QStringLiteral("write#1");
    EXPECT_ANY_THROW(sys.SaveCurrentCompany(false));
    EXPECT_EQ(sys.LastStoredAt(), QDateTime(QDate(2026, 12, 16), QTime(9, 30)));

    TTollisSystem disk;
    (void)disk.Open(names.data);
    EXPECT_EQ(disk.LastStoredAt(), QDateTime(QDate(2026, 12, 16), QTime(10, 5)));
    EXPECT_FALSE(disk.LastStoredBySave());
    disk.Clear();
    EXPECT_FALSE(disk.LastStoredAt().isValid());
}

TEST_F(CompanySaveTest, FirstSaveKeepsABackupThatMayBeTheLastGoodCopy)
{
    saveAs("Old");
    ASSERT_TRUE(QFile::rename(names.data, names.backup));
    test::WriteAll(names.tilde, "left by a restore");
    saveAs("New");
    EXPECT_EQ(nameIn(names.data), "New");
    EXPECT_EQ(nameIn(names.backup), "Old");
    EXPECT_FALSE(QFile::exists(names.tilde));
}

TEST_F(CompanySaveTest, AFailureAtAnyStepLeavesThePreviousFiles)
{
    struct Case
    {
        const char* failAt;
        QString message;
    };
    const Case cases[] = {
        {"write#1", QStringLiteral("Error saving %1: No space left on device").arg(names.data)},
        {"duplicate#1",
         QStringLiteral("Cannot rename %1 to %2, Permission denied").arg(names.data, names.backup)},
        {"rename#1", QStringLiteral("Cannot rename %1 to %2, Permission denied").arg(names.temp, names.data)},
        {"rename#2", QStringLiteral("Cannot rename %1 to %2, Permission denied")
                         .arg(PreparedBackupName(names), names.backup)},
    };
    saveAs("Gen1");
    saveAs("Gen2");
    const QByteArray data = ReadAll(names.data);
    const QByteArray backup = ReadAll(names.backup);

    for (const Case& c : cases) {
        fs.failAt = QString::fromLatin1(c.failAt);
        fs.calls.clear();
        sys.Company().Company_Name.assign("Gen3");
        try {
            sys.SaveCurrentCompany(false);
            ADD_FAILURE() << c.failAt << ": no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message) << c.failAt;
        }
        EXPECT_EQ(ReadAll(names.data), data) << c.failAt;
        EXPECT_EQ(ReadAll(names.backup), backup) << c.failAt;
        EXPECT_EQ(folder(), (QStringList{"QMARK.BAK", "QMARK.DB"})) << c.failAt;
        EXPECT_EQ(nameIn(names.data), "Gen2") << c.failAt;
    }

    // Once the disk behaves again the save goes through.
    fs.failAt.clear();
    saveAs("Gen3");
    EXPECT_EQ(nameIn(names.data), "Gen3");
    EXPECT_EQ(nameIn(names.backup), "Gen2");
}

// Where the folder has no hard links, the next ".BAK" is a flushed copy of
// the current file; the rotation is the same.
// The program's file system writes content as it is made, piece by piece,
// with the bytes written over at the end in place; content that fails
// leaves the files as they were and no temporary file.
TEST_F(CompanySaveTest, ContentMadeWhileItIsWrittenBecomesTheFileOrNothing)
{
    saveAs("Gen1");
    const QByteArray data = ReadAll(names.data);
    DiskFileSystem disk;
    WriteCompanyFiles(names, [](FileSink& sink) {
        sink.put("....first ");
        sink.put(QByteArray(1 << 20, 'x'));
        sink.put(" last");
        sink.putAt(0, "HEAD");
    }, disk);
    EXPECT_EQ(ReadAll(names.data), "HEADfirst " + QByteArray(1 << 20, 'x') + " last");
    EXPECT_EQ(ReadAll(names.backup), data);

    const QByteArray written = ReadAll(names.data);
    try {
        WriteCompanyFiles(names, [](FileSink& sink) {
            sink.put("half a company");
            throw Exception(QStringLiteral("Cannot read the last save: Input/output error"));
        }, disk);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error saving %1: Cannot read the last save: Input/output error")
                                   .arg(names.data));
    }
    EXPECT_EQ(ReadAll(names.data), written);
    EXPECT_EQ(ReadAll(names.backup), data);
    EXPECT_EQ(folder(), (QStringList{"QMARK.BAK", "QMARK.DB"}));
}

TEST_F(CompanySaveTest, WithoutHardLinksTheBackupIsACopy)
{
    fs.hardLinks = false;
    saveAs("Gen1");
    saveAs("Gen2");
    EXPECT_TRUE(fs.calls.contains("link"));
    saveAs("Gen3");
    EXPECT_EQ(nameIn(names.data), "Gen3");
    EXPECT_EQ(nameIn(names.backup), "Gen2");
    EXPECT_EQ(folder(), (QStringList{"QMARK.BAK", "QMARK.DB"}));
}

TEST_F(CompanySaveTest, AFailingFolderFlushIsReportedWithTheNewFileInPlace)
{
    saveAs("Gen1");
    fs.calls.clear();
    fs.failAt = QStringLiteral("sync#1");
    // Told as saved: the caller keeps what the file now holds.
    try {
        saveAs("Gen2");
        ADD_FAILURE() << "no error";
    } catch (const ESavedWithFault& e) {
        EXPECT_EQ(e.message(), QStringLiteral("%1 was saved, but the disk did not confirm it: Input/output error")
                                   .arg(names.data));
    }
    EXPECT_EQ(nameIn(names.data), "Gen2");
    EXPECT_EQ(nameIn(names.backup), "Gen1");
}

TEST_F(CompanySaveTest, AnInvalidCompanyWritesNothingAndEndsTheProgram)
{
    saveAs("Good");
    const QByteArray before = ReadAll(names.data);
    sys.Invoices().Invoice_Header_At(0)->Balance = 1;
    host.events.clear();

    saveAs("Bad");
    EXPECT_EQ(ReadAll(names.data), before);
    EXPECT_EQ(folder(), QStringList{"QMARK.DB"});
    ASSERT_GE(host.events.size(), 2);
    EXPECT_TRUE(
        host.events.at(host.events.size() - 2)
            .startsWith("fatal The database file could not be saved because it has become corrupt.\r\rThe "
                        "latest change has been lost. Please close down the program and re-start.\r\r"
                        "Validate : Invoice Balance (1) failed test : Must be Equal to "));
    EXPECT_EQ(host.events.last(), "terminate");

    // The closing save asks nothing more and writes nothing.
    host.events.clear();
    sys.SaveCurrentCompany(false);
    EXPECT_FALSE(host.events.join(' ').contains("fatal"));
    EXPECT_EQ(ReadAll(names.data), before);
    EXPECT_FALSE(sys.Save(place.dir.filePath(QStringLiteral("other.DB"))));
    EXPECT_FALSE(QFile::exists(place.dir.filePath(QStringLiteral("other.DB"))));
}

TEST_F(CompanySaveTest, ASaveAskedForDuringASaveIsDoneOnceAfterwards)
{
    saveAs("Gen1");
    int requests = 0;
    host.onStatus = [&](StatusKind kind, int percent) {
        // Two save messages arrive while the first save reports progress,
        // after a screen changed the company once more.
        if (kind == StatusKind::Progress && (percent == 80 || percent == 90) && requests < 2) {
            ++requests;
            sys.Company().Company_Name.assign("Changed meanwhile");
            sys.SaveCurrentCompany(false);
            EXPECT_TRUE(sys.SavePending());
        }
    };
    fs.calls.clear();
    saveAs("Gen2");
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(fs.count("write"), 2);
    EXPECT_FALSE(sys.SavePending());
    EXPECT_EQ(nameIn(names.data), "Changed meanwhile");
    EXPECT_EQ(nameIn(names.backup), "Gen2");
}

TEST_F(CompanySaveTest, ASaveAskedForDuringALoadWaitsForIt)
{
    saveAs("Gen1");
    fs.calls.clear();
    {
        TTollisSystem::Operation loading(sys);
        sys.SaveCurrentCompany(false);
        EXPECT_EQ(fs.count("write"), 0);
    }
    sys.RunDeferredSave();
    EXPECT_EQ(fs.count("write"), 1);
}

TEST_F(CompanySaveTest, ACompanyThatFailedToLoadIsNeverSaved)
{
    saveAs("Good");
    const QByteArray good = ReadAll(names.data);
    QByteArray damaged = good;
    damaged.chop(1); // the file end token is gone
    const QString damagedFile = place.dir.filePath(QStringLiteral("damaged.DB"));
    test::WriteAll(damagedFile, test::WithCRC(damaged));

    sys.Clear();
    EXPECT_THROW((void)sys.Open(damagedFile), Exception);
    EXPECT_FALSE(sys.CompanyComplete());
    fs.calls.clear();
    sys.SaveCurrentCompany(false);
    sys.SaveCompany();
    EXPECT_THROW((void)sys.Save(names.data), Exception);
    EXPECT_EQ(fs.count("write"), 0);
    EXPECT_EQ(ReadAll(names.data), good);

    // Cleared and not rebuilt: still nothing to write.
    sys.Clear();
    sys.SaveCurrentCompany(false);
    EXPECT_EQ(ReadAll(names.data), good);
}

TEST_F(CompanySaveTest, SaveToANamedFileReplacesItWhole)
{
    const QString other = place.dir.filePath(QStringLiteral("copy.DB"));
    test::WriteAll(other, "previous content");
    EXPECT_TRUE(sys.Save(other));
    EXPECT_EQ(nameIn(other), "Test Co");
    EXPECT_FALSE(QFile::exists(other + ".$$$"));
}

TEST_F(CompanySaveTest, SaveToANamedFileLeavesItAsItWasWhenAStepFails)
{
    const QString other = place.dir.filePath(QStringLiteral("copy.DB"));
    test::WriteAll(other, "previous content");
    for (const auto& [failAt, reason] : {std::pair{"write#1", "No space left on device"}, std::pair{"rename#1", "Permission denied"}}) {
        fs.failAt = QString::fromLatin1(failAt);
        fs.calls.clear();
        try {
            (void)sys.Save(other);
            ADD_FAILURE() << failAt << ": no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Error saving %1: %2").arg(other, QLatin1String(reason))) << failAt;
        }
        EXPECT_EQ(ReadAll(other), QByteArray("previous content")) << failAt;
        EXPECT_FALSE(QFile::exists(other + ".$$$")) << failAt;
    }

    // The folder flush comes last: its failure is reported with the new file
    // complete in its place.
    fs.failAt = QStringLiteral("sync#1");
    fs.calls.clear();
    EXPECT_THROW((void)sys.Save(other), Exception);
    EXPECT_EQ(nameIn(other), "Test Co");
    EXPECT_FALSE(QFile::exists(other + ".$$$"));
}

// The disk's own refusal reaches the user with the company file's name and
// the system's words, not the name of the file being written.
TEST_F(CompanySaveTest, ADiskErrorNamesTheCompanyFileAndTheReason)
{
    saveAs("Gen1");
    const QByteArray data = ReadAll(names.data);
    ASSERT_TRUE(QDir().mkpath(names.temp + QStringLiteral("/inside")));
    try {
        saveAs("Gen2");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error saving %1: Is a directory").arg(names.data));
    }
    EXPECT_EQ(ReadAll(names.data), data);
    ASSERT_TRUE(QDir(names.temp).removeRecursively());
}

// Links planted at the names a save writes to are removed, never written
// through: the file they point at stays as it was, and the company file is a
// file of its own with the new content.
TEST_F(CompanySaveTest, APlantedLinkAtATemporaryNameIsNotWrittenThrough)
{
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    test::WriteAll(victim, "outside the data folder");
    const QString other = place.dir.filePath(QStringLiteral("copy.DB"));
    test::WriteAll(other, "previous content");
    saveAs("Gen1");
    for (const QString& temp : {names.temp, other + QStringLiteral(".$$$")})
        ASSERT_TRUE(QFile::link(victim, temp)) << temp.toStdString();

    saveAs("Gen2");
    EXPECT_TRUE(sys.Save(other));
    EXPECT_EQ(ReadAll(victim), "outside the data folder");
    for (const QString& file : {names.data, names.backup, other})
        EXPECT_TRUE(test::isRegularFile(file)) << file.toStdString();
    EXPECT_EQ(nameIn(names.data), "Gen2");
    EXPECT_EQ(nameIn(names.backup), "Gen1");
    EXPECT_EQ(nameIn(other), "Gen2");
    EXPECT_FALSE(QFileInfo::exists(names.temp));
    EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral(".$$$")));
}

// A company file shared with a group, or kept private, stays so: the new
// ".DB" and the ".BAK" made from the old one keep its mode and group, with
// hard links and without.
TEST_F(CompanySaveTest, ASaveKeepsTheModeAndGroupOfTheCompanyFiles)
{
    const std::optional<gid_t> group = test::otherGroup();
    const QString other = place.dir.filePath(QStringLiteral("copy.DB"));
    for (const bool hardLinks : {true, false}) {
        fs.hardLinks = hardLinks;
        for (const int mode : {0600, 0660, 0640}) {
            saveAs("Gen1");
            ASSERT_TRUE(test::setMode(names.data, mode, group));
            saveAs("Gen2");
            saveAs("Gen3");
            test::WriteAll(other, "previous content");
            ASSERT_TRUE(test::setMode(other, mode, group));
            EXPECT_TRUE(sys.Save(other));
            for (const QString& file : {names.data, names.backup, other}) {
                EXPECT_EQ(test::modeOf(file), mode) << file.toStdString() << " " << std::oct << mode << hardLinks;
                if (group)
                    EXPECT_EQ(test::groupOf(file), *group) << file.toStdString();
            }
            ASSERT_TRUE(QFile::remove(names.data) && QFile::remove(names.backup));
        }
    }
}

TEST_F(CompanySaveTest, SaveCurrentCompanySavesOnlyAListedCompany)
{
    sys.SetCompanyKey(QStringLiteral("{NOT-LISTED}"));
    sys.SaveCurrentCompany(false);
    EXPECT_FALSE(QFile::exists(names.data));
    sys.SaveCurrentCompany(true); // picks the first available company
    EXPECT_EQ(sys.CompanyKey(), FakePlace::key());
    EXPECT_TRUE(QFile::exists(names.data));
}

} // namespace
} // namespace qm
