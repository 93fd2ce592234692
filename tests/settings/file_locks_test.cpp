/*
 * Checks named locks kept as byte ranges in one shared lock file, from the offset arithmetic up to
 * waiting, time-out, cancelling and the trace output. A second ByteRangeLockFile opened on the
 * same file plays the other holder, FakeWaitUi records what the wait dialog is told, and
 * LockTestClock replaces the millisecond counter so a wait of minutes finishes quickly. Lock
 * settings are cached after the first read, so a test writes them through writeLockSettings, which
 * also drops the cache, before it asks for a lock. Tests that count or time readings install the
 * clock after that set-up.
 */
#include "location_fixture.h"
#include "common/test_support.h"

#include "core/exception.h"

#include "settings/timers.h"
#include <QRegularExpression>

#include <gtest/gtest.h>

using qmtest::Locations;

namespace {

// Takes the place of the wait dialog. Calls land in events in the order they come, while
// percentages go to a list of their own, so the event sequence can be compared exactly however
// many progress steps there were.
struct FakeWaitUi : qm::LockWaitUi
{
    QStringList events;
    QList<int> progress;
    bool visible = false;
    void beginWait(const QString& caption) override { events << QStringLiteral("begin ") + caption; }
    void setWaitProgress(int percent) override { progress << percent; }
    bool isWaitVisible() const override { return visible; }
    void showWait() override
    {
        visible = true;
        events << QStringLiteral("show");
    }
    // visible stays true here, so a second wait on the same object begins with isWaitVisible
    // already answering true.
    void endWait() override { events << QStringLiteral("end"); }
    void showLockError(const QString& text) override { events << QStringLiteral("error ") + text; }
    // The user cancels at the given call between tries (never when 0).
    int keepCalls = 0;
    int cancelAt = 0;
    // The counter goes up before the comparison: with cancelAt 5, four calls answer true and the
    // fifth false. It starts at 1, so a cancelAt of 0 is not met.
    bool keepWaiting() override { return ++keepCalls != cancelAt; }
};

// The company INI of company 0001 with the given lock settings.
void writeLockSettings(Locations& loc, const QByteArray& lines)
{
    // The folder has to be set first, because the INI file name on the next line is that of the
    // current company.
    loc.dirs->SetCurrentFolder(QStringLiteral("0001"));
    qmtest::writeFile(loc.dirs->GetCurrentCompanyIniFileName(), "[Lock Settings]\n" + lines);
    // Without this the settings cached from an earlier read would still apply.
    loc.locks.resetSettings();
}

using qm::test::messageOf;

// The millisecond counter under the lock timers, moved on by a fixed step at
// every reading, so a wait runs its whole course without taking that long.
quint32 lockTestMs = 0;
// SetTickCountSource takes a plain function, which has no object to keep its state in, hence these
// variables at file level.
quint32 lockTestStep = 0;
int lockTestReadings = 0;
// Steps first and answers afterwards, so with a step of 20 the first reading is 1000020.
quint32 lockTestTickCount()
{
    ++lockTestReadings;
    lockTestMs += lockTestStep;
    return lockTestMs;
}

// Installs the stepped counter for the length of a scope and hands back the default source at the
// end. The state behind it is shared, so two of these must not overlap.
class LockTestClock
{
public:
    explicit LockTestClock(quint32 stepMs)
    {
        lockTestMs = 1000000;
        lockTestStep = stepMs;
        lockTestReadings = 0;
        qm::SetTickCountSource(&lockTestTickCount);
    }
    ~LockTestClock() { qm::SetTickCountSource(nullptr); }
    // A copy would reset the source in its destructor while the original is still in use.
    LockTestClock(const LockTestClock&) = delete;
    LockTestClock& operator=(const LockTestClock&) = delete;
    // Looks at the time without moving it on or counting as a reading.
    static quint32 now() { return lockTestMs; }
    static int readings() { return lockTestReadings; }
};

} // namespace

TEST(FileLocks, LockOffsetAndItsRange)
{
    struct Case { int type; int ref; qint64 offset; const char* error; };
    // The offset is type * 1000000 + reference: 6 and 999999 give 6999999. Types run from 1 to 6
    // and references from 0 to 999999, so the ranges of two types cannot meet.
    const Case cases[] = {
        {3, 0, 3000000, nullptr},
        {6, 999999, 6999999, nullptr},
        {1, 0, 1000000, nullptr},
        {0, 0, 0, "Lock Type (0) is out of range"},
        {7, 0, 0, "Lock Type (7) is out of range"},
        {1, 1000000, 0, " Lock Reference (1000000) is out of range"},
        {4, -1, 0, "Company File Lock Reference (-1) is out of range"},
    };
    for (const Case& c : cases) {
        if (c.error)
            EXPECT_EQ(messageOf([&] { (void)qm::LockOffset(c.type, c.ref); }), QString::fromLatin1(c.error)) << c.type;
        else
            EXPECT_EQ(qm::LockOffset(c.type, c.ref), c.offset);
    }
}

TEST(FileLocks, LockFileIsMadeOnceAndStartFailsClearly)
{
    // With false the fixture leaves the lock file unstarted, which the first check relies on.
    Locations loc(QStringLiteral("Qmark"), false);
    EXPECT_EQ(messageOf([] { qm::ObtainLock(3); }), QStringLiteral("The Lock File has not been initialized"));
    const QString name = loc.dirs->GetLockFileName();
    // Start answers with an error text, empty on success, and does not raise.
    ASSERT_EQ(loc.locks.Start(name), QString());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file stays at seven bytes although locks sit at offsets in the millions; a byte range
    // may be locked beyond the end of a file.
    EXPECT_EQ(f.readAll(), QByteArray(7, '\0'));

    qm::FileLocks other;
    // Start creates the file but not the folder it should be in.
    const QString bad = loc.dir.filePath(QStringLiteral("missing/Qmark.lck"));
    EXPECT_EQ(other.Start(bad), QStringLiteral("Unable to create the lock file %1: No such file or directory").arg(bad));
}

TEST(FileLocks, TracesEveryStep)
{
    Locations loc;
    // Begun after the fixture is built, so its set-up leaves no lines here.
    qmtest::TraceCapture trace;
    qm::ObtainLock(3);
    qm::ReleaseLock(3);
    EXPECT_TRUE(qm::TryToLock(4, 12));
    qm::ReleaseLock(4, 12);
    const QString user = loc.locks.userName();
    QStringList lines = trace.lines;
    // The elapsed times differ from run to run, so they are replaced before comparing.
    lines.replaceInStrings(QRegularExpression(QStringLiteral("after \\d+ ms$")), QStringLiteral("after N ms"));
    // The leading dots show the call depth. ObtainLock goes through GetFileLock and reports
    // success itself, while TryToLock goes through TryFileLock, which reports one level deeper. A
    // reference of 0 is left out of the lock's name, 12 is shown.
    const QStringList expected = {
        QStringLiteral(".Entering LOCKUTILS.ObtainLock"),
        QStringLiteral(".User %1 requested a lock on Company List File").arg(user),
        QStringLiteral("..Entering LOCKUTILS.GetFileLock"),
        QStringLiteral("...Entering LOCKUTILS.LockFileEx"),
        QStringLiteral("...Leaving LOCKUTILS.LockFileEx"),
        QStringLiteral("..Leaving LOCKUTILS.GetFileLock"),
        QStringLiteral(".User %1 lock request for Company List File succeeded after N ms").arg(user),
        QStringLiteral(".Leaving LOCKUTILS.ObtainLock"),
        QStringLiteral(".Entering LOCKUTILS.ReleaseLock"),
        QStringLiteral(".User %1 requested an unlock on Company List File").arg(user),
        QStringLiteral("..Entering LOCKUTILS.ReleaseFileLock"),
        QStringLiteral("...Entering LOCKUTILS.UnLockFileEx"),
        QStringLiteral("...Leaving LOCKUTILS.UnLockFileEx"),
        QStringLiteral("..Leaving LOCKUTILS.ReleaseFileLock"),
        QStringLiteral(".User %1 unlock request for Company List File succeeded after N ms").arg(user),
        QStringLiteral(".Leaving LOCKUTILS.ReleaseLock"),
        QStringLiteral(".Entering LOCKUTILS.TryToLock"),
        QStringLiteral(".User %1 requested a lock on Company File, Ref 12").arg(user),
        QStringLiteral("..Entering LOCKUTILS.TryFileLock"),
        QStringLiteral("...Entering LOCKUTILS.LockFileEx"),
        QStringLiteral("...Leaving LOCKUTILS.LockFileEx"),
        QStringLiteral("..User %1 lock request for Company File, Ref 12 succeeded after N ms").arg(user),
        QStringLiteral("..Leaving LOCKUTILS.TryFileLock"),
        QStringLiteral(".Leaving LOCKUTILS.TryToLock"),
        QStringLiteral(".Entering LOCKUTILS.ReleaseLock"),
        QStringLiteral(".User %1 requested an unlock on Company File, Ref 12").arg(user),
        QStringLiteral("..Entering LOCKUTILS.ReleaseFileLock"),
        QStringLiteral("...Entering LOCKUTILS.UnLockFileEx"),
        QStringLiteral("...Leaving LOCKUTILS.UnLockFileEx"),
        QStringLiteral("..Leaving LOCKUTILS.ReleaseFileLock"),
        QStringLiteral(".User %1 unlock request for Company File, Ref 12 succeeded after N ms").arg(user),
        QStringLiteral(".Leaving LOCKUTILS.ReleaseLock"),
    };
    EXPECT_EQ(lines, expected);
}

TEST(FileLocks, ReleasingALockNotHeldAnswersAtOnce)
{
    Locations loc;
    writeLockSettings(loc, "Max_Wait_Time_Seconds=30\n");
    // Any wait would read the timer; none of these may wait.
    LockTestClock clock(1000);
    EXPECT_FALSE(qm::ReleaseFileLock(3, 0));
    EXPECT_NO_THROW(qm::ReleaseLock(3));
    qm::ObtainLock(3);
    // The same process already holds this range, and a second request is refused, not counted.
    EXPECT_FALSE(qm::TryToLock(3, 0)) << "not re-entrant";
    qm::ReleaseLock(3);
    EXPECT_FALSE(qm::ReleaseFileLock(3, 0));
    // This covers the successful ObtainLock and the refused TryToLock too: neither reads the
    // counter.
    EXPECT_EQ(LockTestClock::readings(), 0);
}

TEST(FileLocks, AnotherHolderMakesObtainTimeOutBehindTheWaitDialog)
{
    Locations loc;
    FakeWaitUi ui;
    loc.locks.setUi(&ui);
    writeLockSettings(loc, "Max_Wait_Time_Seconds=3\nRetry_Timeout_MS=1\n");
    qm::ByteRangeLockFile elsewhere;
    ASSERT_TRUE(elsewhere.open(loc.dirs->GetLockFileName()));
    // This is the very byte ObtainLock(3) asks for, 3000000.
    ASSERT_EQ(elsewhere.lock(qm::LockOffset(3, 0)), qm::ByteRangeLockFile::Attempt::Taken);

    // At 20 ms a reading, the limit of three seconds is reached after about 150 readings.
    LockTestClock clock(20);
    const quint32 start = LockTestClock::now();
    EXPECT_EQ(messageOf([] { qm::ObtainLock(3); }), QStringLiteral("Company List File Lock (0) timed out after 3 seconds"));
    // Three seconds in 55 ms ticks, and not much more.
    const quint32 waited = LockTestClock::now() - start;
    // 54 ticks make 2970 ms and 55 make 3025, so the bounds leave a little room on either side.
    EXPECT_GE(waited, 2900u);
    EXPECT_LT(waited, 3300u);
    // No error event: ObtainLock reports the time-out by raising and does not use showLockError.
    EXPECT_EQ(ui.events, (QStringList{QStringLiteral("begin Waiting for access to the Company List File"),
                                      QStringLiteral("show"), QStringLiteral("end")}));
    // Must stop the test when empty, because the result of max_element is dereferenced below.
    ASSERT_FALSE(ui.progress.isEmpty());
    // The bar climbs to the end; a reading past 100 % shows as 0.
    const int highest = *std::max_element(ui.progress.begin(), ui.progress.end());
    EXPECT_GE(highest, 90);
    EXPECT_LE(highest, 100);
    // Sorted only up to the first peak, since a 0 may follow it.
    EXPECT_TRUE(std::is_sorted(ui.progress.begin(), std::find(ui.progress.begin(), ui.progress.end(), highest)));

    // Released elsewhere, the lock is there at the first attempt, without a dialog.
    ASSERT_EQ(elsewhere.unlock(qm::LockOffset(3, 0)), qm::ByteRangeLockFile::Attempt::Taken);
    ui.events.clear();
    qm::ObtainLock(3);
    qm::ReleaseLock(3);
    // Not even beginWait is called when the first attempt succeeds.
    EXPECT_TRUE(ui.events.isEmpty());
}

// Between tries the windows get their turn, and a cancel there ends the wait
// at once, told apart from a time-out; a wait with its own caption shows it
// from the start.
TEST(FileLocks, AWaitCancelledBetweenTriesEndsAtOnce)
{
    Locations loc;
    FakeWaitUi ui;
    loc.locks.setUi(&ui);
    // At 20 ms a reading, 300 seconds would take some 15000 readings, so it is the cancel that
    // ends these waits, not the limit.
    writeLockSettings(loc, "Max_Wait_Time_Seconds=300\nRetry_Timeout_MS=1\n");
    qm::ByteRangeLockFile elsewhere;
    ASSERT_TRUE(elsewhere.open(loc.dirs->GetLockFileName()));
    ASSERT_EQ(elsewhere.lock(qm::LockOffset(4, 7)), qm::ByteRangeLockFile::Attempt::Taken);

    LockTestClock clock(20);
    ui.cancelAt = 5;
    // WaitForFileLock tells the outcome by its result, where ObtainLock below raises for the same
    // cancel.
    EXPECT_EQ(qm::WaitForFileLock(4, 7, QStringLiteral("Waiting for \"Acme\"")), qm::LockWaitResult::Cancelled);
    EXPECT_EQ(ui.keepCalls, 5);
    EXPECT_EQ(ui.events, (QStringList{QStringLiteral("begin Waiting for \"Acme\""), QStringLiteral("show"),
                                      QStringLiteral("end")}));

    ui.events.clear();
    // Needed because cancelAt is compared for equality: going on from 5, the count would never
    // meet 3.
    ui.keepCalls = 0;
    ui.cancelAt = 3;
    EXPECT_EQ(messageOf([] { qm::ObtainLock(4, 7); }), QStringLiteral("Waiting for the Company File Lock (7) was cancelled"));
    EXPECT_EQ(ui.keepCalls, 3);
    // ObtainLock brings its own caption, which names the kind of lock but not the reference 7.
    EXPECT_EQ(ui.events.first(), QStringLiteral("begin Waiting for access to the Company File"));
    EXPECT_EQ(ui.events.last(), QStringLiteral("end"));

    // Free again, the lock is taken without a wait.
    ASSERT_EQ(elsewhere.unlock(qm::LockOffset(4, 7)), qm::ByteRangeLockFile::Attempt::Taken);
    ui.keepCalls = 0;
    EXPECT_EQ(qm::WaitForFileLock(4, 7, QStringLiteral("Waiting")), qm::LockWaitResult::Taken);
    EXPECT_EQ(ui.keepCalls, 0);
    // A result of Taken means the caller now holds the lock and has to release it.
    qm::ReleaseLock(4, 7);
}

TEST(FileLocks, LockSettingsAreReadOnceAndHeldToBounds)
{
    struct Case { const char* lines; int maxWait; int retry; };
    // Unreadable or empty values give the defaults 300 and 50, readable ones are held to 1..3600
    // seconds and 1..5000 ms. The retry pause may not exceed the whole wait either: 4000 ms with a
    // limit of 2 seconds becomes 2000.
    const Case cases[] = {
        {"", 300, 50},
        {"Max_Wait_Time_Seconds=5\nRetry_Timeout_MS=20\n", 5, 20},
        {"max_wait_time_seconds=abc\nRetry_Timeout_MS=\n", 300, 50},
        {"Max_Wait_Time_Seconds=0\nRetry_Timeout_MS=0\n", 1, 1},
        {"Max_Wait_Time_Seconds=-7\nRetry_Timeout_MS=-1\n", 1, 1},
        {"Max_Wait_Time_Seconds=2147483647\nRetry_Timeout_MS=2147483647\n", 3600, 5000},
        {"Max_Wait_Time_Seconds=2\nRetry_Timeout_MS=4000\n", 2, 2000},
    };
    Locations loc;
    for (const Case& c : cases) {
        writeLockSettings(loc, c.lines);
        EXPECT_EQ(qm::GetLockSettings().Max_Wait_Time_Seconds, c.maxWait) << c.lines;
        EXPECT_EQ(qm::GetLockSettings().Retry_Timeout_MS, c.retry) << c.lines;
    }
    // Read once per run: a later change of the file is not seen.
    qmtest::writeFile(loc.dirs->GetCurrentCompanyIniFileName(), "[Lock Settings]\nMax_Wait_Time_Seconds=9\n");
    // Still the 2 from the last case, since the file was written without resetSettings.
    EXPECT_EQ(qm::GetLockSettings().Max_Wait_Time_Seconds, 2);

    // No company: the defaults, and nothing looked up in the working directory.
    Locations none;
    qmtest::TraceCapture trace;
    EXPECT_EQ(qm::GetLockSettings().Max_Wait_Time_Seconds, 300);
    // Both lines show an empty file name: without a company there is no INI path to look for.
    EXPECT_EQ(trace.lines, (QStringList{QStringLiteral("Looking for "),
                                        QStringLiteral(" does not exist, using default lock settings.")}));
}
