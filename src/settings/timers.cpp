/*
 * Provides coarse tick timers and a fine stopwatch, each over a clock that can be replaced. Timers
 * store absolute tick counts and are compared with the present count, corrected for one wrap.
 * Stopwatches store two raw counter readings, so both must come from the same source.
 */
#include "settings/timers.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

namespace qm {

namespace {

// Plain values only (see debug_trace.cpp): QElapsedTimer is trivially
// destructible and constant-initialised.
QElapsedTimer monotonic;
TickCountSource tickSource = nullptr;
PerformanceCounterSource counterSource = nullptr;
qint64 counterFrequency = 0;

QElapsedTimer& startedMonotonic()
{
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic;
}

} // namespace

void SetTickCountSource(TickCountSource source)
{
    tickSource = source;
}

void SetPerformanceCounterSource(PerformanceCounterSource source, qint64 frequency)
{
    counterSource = source;
    counterFrequency = source ? frequency : 0;
}

quint32 TickCountMs()
{
    if (tickSource)
        return tickSource();
    // The cast keeps the low 32 bits, which makes the count wrap.
    return quint32(QDeadlineTimer::current().deadline());
}

qint32 TickCounter()
{
    return qint32(TickCountMs() / 55u);
}

qint64 PerformanceCounter()
{
    if (counterSource)
        return counterSource();
    return startedMonotonic().nsecsElapsed();
}

qint64 PerformanceFrequency()
{
    return counterSource ? counterFrequency : 1000000000;
}

qint32 SecondsToTicks(qint32 seconds)
{
    // About 18.2 ticks a second: 10 seconds give 16750 / 92 = 182. The 64-bit product cannot
    // overflow.
    return qint32(qint64(seconds) * 1675 / 92);
}

qint32 TicksToSeconds(qint32 ticks)
{
    // Adding 9, half a second's ticks, rounds to the nearest second: (182 + 9) * 92 / 1675 gives
    // 10.
    return qint32((qint64(ticks) + 9) * 92 / 1675);
}

void TimerStartTicks(TEventTimer& timer, qint32 ticks)
{
    timer.Start = TickCounter();
    timer.Expire = timer.Start + qMin(ticks, MaxTimerTicks);
}

void TimerStartSeconds(TEventTimer& timer, qint32 seconds)
{
    TimerStartTicks(timer, SecondsToTicks(seconds));
}

namespace {

// The counter now, carried past its end of range when it wrapped since Start.
qint64 extendedNow(const TEventTimer& timer)
{
    const qint64 now = TickCounter();
    // With Start 78090300 and Expire 78090400, a wrapped count of 86 becomes 78090400, not yet
    // expired; 87 is.
    return now < timer.Start ? now + TickCounterRange : now;
}

} // namespace

bool TimerExpired(const TEventTimer& timer)
{
    return extendedNow(timer) > timer.Expire;
}

qint32 TimerElapsedTicks(const TEventTimer& timer)
{
    return qint32(extendedNow(timer) - timer.Start);
}

qint32 TimerElapsedSeconds(const TEventTimer& timer)
{
    return TicksToSeconds(TimerElapsedTicks(timer));
}

void StartStopwatch(TStopwatch& watch)
{
    watch.Start = PerformanceCounter();
    watch.Stop = watch.Start;
}

void StopStopwatch(TStopwatch& watch)
{
    watch.Stop = PerformanceCounter();
}

qint64 StopwatchElapsedMs(const TStopwatch& watch)
{
    const qint64 frequency = PerformanceFrequency();
    if (frequency <= 0)
        return 0;
    // The 128-bit product keeps large counter differences from overflowing when multiplied by
    // 1000.
    return qint64((__int128(watch.Stop) - watch.Start) * 1000 / frequency);
}

} // namespace qm
