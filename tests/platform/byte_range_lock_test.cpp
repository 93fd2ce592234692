/*
 * Tries byte locks on a shared lock file from two openers in one process and from a forked child,
 * then checks the guard that lets one instance of a program run. Each test makes its own temporary
 * folder, so its locks cannot meet another test's. A forked child reports through a pipe or its
 * exit status, because a failed expectation recorded in the child would not reach the parent's
 * results.
 */
#include "platform/byte_range_lock.h"
#include "platform/single_instance.h"

#include "common/file_modes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using qm::ByteRangeLockFile;
using Attempt = qm::ByteRangeLockFile::Attempt;

TEST(ByteRangeLock, CreatesWithSevenZerosAndNeverTruncates)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Qmark.lck"));
    {
        ByteRangeLockFile file;
        ASSERT_TRUE(file.open(name));
        ASSERT_EQ(file.lock(3000000), Attempt::Taken);
    }
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The lock lies at byte 3000000, far past the end, so a size of 7 also shows that locking does
    // not make the file longer.
    EXPECT_EQ(f.readAll(), QByteArray(7, '\0'));
    f.close();

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("existing contents");
    f.close();
    ByteRangeLockFile again;
    ASSERT_TRUE(again.open(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("existing contents"));

    ByteRangeLockFile nowhere;
    EXPECT_FALSE(nowhere.open(dir.filePath(QStringLiteral("missing/Qmark.lck"))));
    EXPECT_EQ(nowhere.errorCode(), ENOENT);
    EXPECT_FALSE(nowhere.errorText().isEmpty());
    // With no file open the answer is Failed, not Busy, so a caller can tell it from a lock that
    // someone else holds.
    EXPECT_EQ(nowhere.lock(1), Attempt::Failed);
}

TEST(ByteRangeLock, BehavesLikeWindowsByteLocks)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Qmark.lck"));
    ByteRangeLockFile mine;
    ByteRangeLockFile other; // another open file description, as another workstation
    ASSERT_TRUE(mine.open(name));
    ASSERT_TRUE(other.open(name));

    EXPECT_EQ(mine.lock(3000000), Attempt::Taken);
    EXPECT_EQ(mine.lock(3000000), Attempt::Busy) << "not re-entrant";
    EXPECT_EQ(other.lock(3000000), Attempt::Busy);
    EXPECT_EQ(other.lock(3000001), Attempt::Taken) << "one byte per lock";
    EXPECT_EQ(other.unlock(3000000), Attempt::Busy) << "not held by this opener";
    EXPECT_EQ(mine.unlock(3000000), Attempt::Taken);
    EXPECT_EQ(mine.unlock(3000000), Attempt::Busy);
    EXPECT_EQ(other.lock(3000000), Attempt::Taken);
    EXPECT_TRUE(other.holds(3000000));
    other.close();
    EXPECT_EQ(mine.lock(3000000), Attempt::Taken) << "closing frees the locks";
}

TEST(ByteRangeLock, ChildThatExitsHoldingALockFreesIt)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Qmark.lck"));
    // One pipe brings the child's y or n, the other keeps the child alive until the parent has
    // seen Busy.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    int release[2];
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ByteRangeLockFile held;
        const bool ok = held.open(name) && held.lock(4000007) == Attempt::Taken;
        char c = ok ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // _exit also skips destructors, so the child's copy of dir does not delete the folder
        // under the parent.
        _exit(0); // no unlock, no close: the system has to clean up
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    ByteRangeLockFile mine;
    ASSERT_TRUE(mine.open(name));
    EXPECT_EQ(mine.lock(4000007), Attempt::Busy);
    (void)!write(release[1], &c, 1);
    int status = 0;
    // The lock is free only once the child has ended, so wait before trying again.
    waitpid(child, &status, 0);
    EXPECT_EQ(mine.lock(4000007), Attempt::Taken);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

TEST(SingleInstance, SecondInstanceIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir dir;
    qm::SingleInstance first(QStringLiteral("Quillmark"), dir.path());
    qm::SingleInstance second(QStringLiteral("Quillmark"), dir.path());
    EXPECT_EQ(first.fileName(), dir.path() + QStringLiteral("/Quillmark.lock"));
    ASSERT_TRUE(first.acquire());
    // A repeat by the holder succeeds, unlike a second lock() on the same byte.
    EXPECT_TRUE(first.acquire());
    EXPECT_FALSE(second.acquire());
    first.release();
    EXPECT_TRUE(second.acquire());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qm::SingleInstance inChild(QStringLiteral("Quillmark"), dir.path());
        // Status 0 means refused; second in the parent still holds the lock.
        _exit(inChild.acquire() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another process is refused";
}

// Every workstation that shares the folder locks in the same file: whatever
// the umask, the folder's group may read and write it, and no one else.
TEST(ByteRangeLock, ANewLockFileIsSharedWithTheFoldersGroupOnly)
{
    QTemporaryDir dir;
    const std::optional<gid_t> group = qm::test::otherGroup();
    if (group)
        ASSERT_TRUE(qm::test::setMode(dir.path(), 0770, group));
    // A mode of 0660 would come out as 0640 under 022 and as 0600 under 077, so the mask must not
    // decide the result.
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
        const QString name = dir.filePath(QStringLiteral("Qmark.lck"));
        {
            const qm::test::UmaskScope scope(mask);
            ByteRangeLockFile file;
            ASSERT_TRUE(file.open(name));
        }
        EXPECT_EQ(qm::test::modeOf(name), 0660) << "umask " << std::oct << mask;
        if (group)
            EXPECT_EQ(qm::test::groupOf(name), *group);
        // The next mask needs a file made anew, since opening an existing one would not test its
        // creation mode.
        ASSERT_TRUE(QFile::remove(name));
    }
}
