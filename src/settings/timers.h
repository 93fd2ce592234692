#pragma once

#include <QtGlobal>

namespace qm {

// Event timers count in 55 ms ticks of the millisecond tick counter, which
// wraps every 2^32 ms (about 49.7 days); a timer started shortly before the
// wrap still expires on time.
struct TEventTimer
{
    qint32 Start = 0;
    qint32 Expire = 0;
};

// A millisecond stopwatch over the high-resolution counter.
struct TStopwatch
{
    qint64 Start = 0;
    qint64 Stop = 0;
};

// The largest tick count a timer may wait: half the counter's range, so that
// "past Expire" stays unambiguous across one wrap.
inline constexpr qint32 MaxTimerTicks = 39045157;
// The tick counter's last value: 0xFFFFFFFF ms in 55 ms ticks.
inline constexpr qint32 TickCounterRange = 78090314;

qint32 SecondsToTicks(qint32 seconds);
qint32 TicksToSeconds(qint32 ticks);

void TimerStartTicks(TEventTimer& timer, qint32 ticks);
void TimerStartSeconds(TEventTimer& timer, qint32 seconds);
bool TimerExpired(const TEventTimer& timer);
qint32 TimerElapsedTicks(const TEventTimer& timer);
qint32 TimerElapsedSeconds(const TEventTimer& timer);

void StartStopwatch(TStopwatch& watch);
void StopStopwatch(TStopwatch& watch);
qint64 StopwatchElapsedMs(const TStopwatch& watch);

// The counters under the timers. The program runs on the monotonic clock;
// tests put in their own readings (nullptr puts the clock back).
using TickCountSource = quint32 (*)();        // milliseconds, wrapping at 2^32
using PerformanceCounterSource = qint64 (*)(); // counts at PerformanceFrequency()
void SetTickCountSource(TickCountSource source);
void SetPerformanceCounterSource(PerformanceCounterSource source, qint64 frequency);

quint32 TickCountMs();
qint32 TickCounter(); // in 55 ms ticks
qint64 PerformanceCounter();
qint64 PerformanceFrequency();

} // namespace qm
