#include "platform/whole_file.h"

#include "common/file_modes.h"
#include "common/test_support.h"
#include "common/whole_file_fault.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace qm {
namespace {

using test::modeOf;
using test::readAll;
using test::writeAll;

using FaultScope = test::WholeFileFaultScope;

QStringList entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
}

TEST(WholeFile, WritesTheFileAndLeavesNothingBeside)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("OUT.TXT"));
    const WholeFileResult first = writeFileWhole(name, "first");
    EXPECT_TRUE(first.ok()) << first.reason.toStdString();
    EXPECT_EQ(readAll(name), "first");
    ASSERT_TRUE(writeFileWhole(name, "second, longer").ok());
    EXPECT_EQ(readAll(name), "second, longer");
    ASSERT_TRUE(writeFileWhole(name, {}).ok());
    EXPECT_EQ(readAll(name), "");
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("OUT.TXT")});
}

// A write that was stopped leaves its temporary file; the next write of the
// same file removes it once it is no longer fresh, and leaves what is not its
// own.
TEST(WholeFile, TheNextWriteRemovesWhatAStoppedWriteOfTheFileLeft)
{
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    struct Left
    {
        const char* name;
        int minutesAgo;
        bool stays;
    };
    const Left left[] = {{"OUT.TXT.aB3dE6fG.$$$", 20, false}, {"OUT.TXT.Zz09aa11.$$$", 1, true},
                         {"OTHER.TXT.aB3dE6fG.$$$", 20, true}, {"OUT.TXT.notes.$$$", 20, true},
                         {"OUT.TXT.aB3dE6fG.bak", 20, true}};
    for (const Left& l : left) {
        writeAll(dir.filePath(QLatin1String(l.name)), "half written");
        QFile f(dir.filePath(QLatin1String(l.name)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(now.addSecs(-60 * l.minutesAgo), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(writeFileWhole(dir.filePath(QStringLiteral("OUT.TXT")), "whole").ok());
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("OUT.TXT"))), "whole");
    for (const Left& l : left)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QLatin1String(l.name))), l.stays) << l.name;
}

// A disk that fails at any step before the rename leaves the previous file
// and no temporary one, and says why in the system's words.
TEST(WholeFile, AFailingStepLeavesThePreviousFileAndGivesTheReason)
{
    struct Case
    {
        WholeFileStep step;
        int error;
        const char* reason;
    };
    const Case cases[] = {
        {WholeFileStep::Create, ENOSPC, "No space left on device"},
        {WholeFileStep::Write, ENOSPC, "No space left on device"},
        {WholeFileStep::Flush, EIO, "Input/output error"},
        {WholeFileStep::Rename, EACCES, "Permission denied"},
    };
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("QMARK.INI"));
    writeAll(name, "[S]\nA=1\nB=2\n");
    for (const Case& c : cases) {
        FaultScope fault(c.step, c.error);
        const WholeFileResult result = writeFileWhole(name, "[S]\nA=1\n");
        EXPECT_FALSE(result.ok()) << int(c.step);
        EXPECT_EQ(result.step, c.step);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.reason, QString::fromLatin1(c.reason));
        EXPECT_EQ(readAll(name), "[S]\nA=1\nB=2\n") << int(c.step);
        EXPECT_EQ(entries(dir), QStringList{QStringLiteral("QMARK.INI")}) << int(c.step);
    }

    // The folder flush comes after the rename: the new file is in place, but
    // the failure is still reported.
    FaultScope fault(WholeFileStep::SyncFolder, EIO);
    const WholeFileResult result = writeFileWhole(name, "[S]\nA=1\n");
    EXPECT_EQ(result.step, WholeFileStep::SyncFolder);
    EXPECT_EQ(result.reason, QStringLiteral("Input/output error"));
    EXPECT_EQ(readAll(name), "[S]\nA=1\n");
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("QMARK.INI")});
}

// Writers such as QPdfWriter do not look at what each write returns: the
// first failure is kept and commit() reports it.
TEST(WholeFile, AWriteFailureThatTheWriterIgnoredFailsTheCommit)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("report.pdf"));
    writeAll(name, "old report");
    FaultScope fault(WholeFileStep::Write, ENOSPC, 2);
    WholeFileWriter file(name);
    ASSERT_TRUE(file.open());
    (void)file.write("part one ");
    (void)file.write("part two ");
    (void)file.write("part three");
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.errorString(), QStringLiteral("No space left on device"));
    EXPECT_EQ(readAll(name), "old report");
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("report.pdf")});

    // Dropped without commit: the old file stays, nothing is left.
    {
        WholeFileWriter dropped(name);
        ASSERT_TRUE(dropped.open());
        (void)dropped.write("never committed");
    }
    EXPECT_EQ(readAll(name), "old report");
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("report.pdf")});
}

TEST(WholeFile, AReplacedFileKeepsItsModeAndGroupAndNoneIsWorldWritable)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("QMARK.INI"));
    const std::optional<gid_t> group = test::otherGroup();
    struct Case
    {
        int before;
        int after;
    };
    for (const Case c : {Case{0600, 0600}, Case{0660, 0660}, Case{0640, 0640}, Case{0666, 0664}}) {
        writeAll(name, "old");
        ASSERT_TRUE(test::setMode(name, c.before, group));
        ASSERT_TRUE(writeFileWhole(name, "new").ok());
        EXPECT_EQ(modeOf(name), c.after) << std::oct << c.before;
        if (group)
            EXPECT_EQ(test::groupOf(name), *group) << std::oct << c.before;
        ASSERT_TRUE(QFile::remove(name));
    }

    // A new file takes what the umask gives, but is never writable by all.
    for (const Case c : {Case{022, 0644}, Case{007, 0660}, Case{0, 0664}}) {
        const test::UmaskScope mask(mode_t(c.before));
        ASSERT_TRUE(writeFileWhole(name, "new").ok());
        EXPECT_EQ(modeOf(name), c.after) << "umask " << std::oct << c.before;
        ASSERT_TRUE(QFile::remove(name));
    }
}

// A link planted at the target's name is replaced by the file; what it
// pointed at is not written to.
TEST(WholeFile, ALinkAtTheNameIsReplacedNotWrittenThrough)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    writeAll(victim, "outside the folder");
    const QString name = dir.filePath(QStringLiteral("QMARK.INI"));
    ASSERT_TRUE(QFile::link(victim, name));
    ASSERT_TRUE(writeFileWhole(name, "[S]\n").ok());
    EXPECT_EQ(readAll(victim), "outside the folder");
    EXPECT_TRUE(test::isRegularFile(name));
    EXPECT_EQ(readAll(name), "[S]\n");
}

TEST(WholeFile, CreatingExclusivelyRefusesWhatStandsThereAndNeverFollowsALink)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    writeAll(victim, "outside");
    const QString link = dir.filePath(QStringLiteral("QMARK.$$$"));
    ASSERT_TRUE(QFile::link(victim, link));
    EXPECT_EQ(createFileExclusively(link, {}), -1);
    EXPECT_EQ(errno, EEXIST);
    const QString dangling = dir.filePath(QStringLiteral("NAME.$$$"));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("not yet")), dangling));
    EXPECT_EQ(createFileExclusively(dangling, {}), -1);
    EXPECT_FALSE(QFile::exists(outside.filePath(QStringLiteral("not yet"))));
    EXPECT_EQ(readAll(victim), "outside");
}

} // namespace
} // namespace qm
