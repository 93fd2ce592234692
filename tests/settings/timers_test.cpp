/*
 * Tests tick timers and the stopwatch with counters set by hand, so no test has to wait. The fake
 * sources are global functions; a FakeCounters object installs them for one test and removes them
 * at its end.
 */
#include "settings/timers.h"

#include <gtest/gtest.h>

namespace qm::test {

namespace {

quint32 fakeMs = 0;
quint32 fakeTickCount() { return fakeMs; }
qint64 fakeCounter = 0;
qint64 fakePerformanceCounter() { return fakeCounter; }

class FakeCounters
{
public:
    FakeCounters()
    {
        SetTickCountSource(&fakeTickCount);
        SetPerformanceCounterSource(&fakePerformanceCounter, 3579545);
    }
    ~FakeCounters()
    {
        SetTickCountSource(nullptr);
        SetPerformanceCounterSource(nullptr, 0);
    }
    // One tick is 55 ms here. Callers wrap the tick to TickCounterRange first.
    static void atTick(qint64 tick) { fakeMs = quint32(tick * 55); }
};

} // namespace

TEST(Timers, TickConversions)
{
    struct Case { qint32 in; qint32 out; };
    // Fractions are dropped, but the rate is not a whole number: 60 seconds give 1092 ticks, not
    // 60 x 18 = 1080.
    const Case toTicks[] = {{300, 5461}, {0, 0}, {1, 18}, {60, 1092}};
    for (const auto& c : toTicks)
        EXPECT_EQ(SecondsToTicks(c.in), c.out) << c.in;
    // The way back rounds to the nearest second: 46 ticks are just over 2.5 seconds and give 3.
    const Case toSeconds[] = {{46, 3}, {45, 2}, {0, 0}, {5461, 300}};
    for (const auto& c : toSeconds)
        EXPECT_EQ(TicksToSeconds(c.in), c.out) << c.in;
}

TEST(Timers, ExpiresAfterItsTicksAndCapsTheWait)
{
    FakeCounters fake;
    struct Case { qint64 start; qint32 ticks; qint32 expectedWait; };
    const Case cases[] = {
        {1000, 10, 10},
        {1000, 50000000, MaxTimerTicks},
        // Started just before the counter wraps: the wait runs on past the wrap.
        {TickCounterRange - 5, 20, 20},
    };
    for (const auto& c : cases) {
        FakeCounters::atTick(c.start);
        TEventTimer timer;
        TimerStartTicks(timer, c.ticks);
        // At exactly the expected wait the timer still runs; one tick later it has expired. In the
        // last case the wait ends at tick 15 after the wrap.
        FakeCounters::atTick((c.start + c.expectedWait) % TickCounterRange);
        EXPECT_FALSE(TimerExpired(timer)) << c.start << " " << c.ticks;
        EXPECT_EQ(TimerElapsedTicks(timer), c.expectedWait);
        FakeCounters::atTick((c.start + c.expectedWait + 1) % TickCounterRange);
        EXPECT_TRUE(TimerExpired(timer)) << c.start << " " << c.ticks;
    }
}

TEST(Timers, ElapsedSecondsAndStopwatch)
{
    FakeCounters fake;
    FakeCounters::atTick(100);
    TEventTimer timer;
    TimerStartSeconds(timer, 300);
    EXPECT_EQ(timer.Expire - timer.Start, 5461);
    FakeCounters::atTick(100 + 46);
    EXPECT_EQ(TimerElapsedSeconds(timer), 3);

    TStopwatch watch;
    fakeCounter = 1000;
    StartStopwatch(watch);
    EXPECT_EQ(watch.Stop, 1000);
    // The extra 3579 ticks fall just short of a millisecond and are dropped.
    fakeCounter = 1000 + 3579545 * 2 + 3579;
    StopStopwatch(watch);
    EXPECT_EQ(StopwatchElapsedMs(watch), 2000);
    // A frequency of zero must give 0, not a division by zero.
    SetPerformanceCounterSource(&fakePerformanceCounter, 0);
    EXPECT_EQ(StopwatchElapsedMs(watch), 0);
}

} // namespace qm::test
