/*
 * Times named stretches of code with scoped probes and turns the totals into a text report.
 * ProfileEnter hands out a probe that reads the performance counter when made and, when destroyed,
 * passes the elapsed ticks to Record, which adds them to a list sorted by name. Calibrate belongs
 * before the first real probe, because it empties the totals. Finish writes the report, less the
 * calibrated cost of the probes, and clears the list. A probe keeps a plain pointer to its
 * profiler, which must outlive it.
 */
#include "settings/profiler.h"

#include "platform/clock.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "core/compare.h"
#include "settings/dir_manager.h"
#include "settings/environment.h"
#include "core/exception.h"
#include "core/text_codec.h"
#include "settings/timers.h"

#include <QFile>
#include <QLocale>

namespace qm {

namespace {

// Matches the 40-character name column of the report; a longer name would push the figures out of
// line.
constexpr qsizetype MaxNameLength = 40;

bool profilingOn()
{
    // The service checks come first, so the settings are not asked for before they are installed.
    return hasService<TApplicationSettings>() && hasService<Profiler>() &&
           GetApplicationSettings().Debug_Options.testFlag(TApplicationSettings::dbProfiling);
}

} // namespace

// Binary search for the first record not below the name, or the list's size when there is none.
// Among A, C and E, a search for D gives 2, which is also where D must be inserted to keep the
// order.
qsizetype TProcList::lowerBound(const QByteArray& name) const
{
    qsizetype low = 0;
    qsizetype high = items_.size();
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        if (CompareShortStr(items_.at(mid).Name, name) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

TProcRecord* TProcList::FindByName(const QByteArray& name)
{
    const qsizetype i = lowerBound(name);
    if (i < items_.size() && items_.at(i).Name == name)
        return &items_[i];
    return nullptr;
}

// The reference holds until the next insert or Clear, since the list may move its records.
TProcRecord& TProcList::FindOrInsert(const QByteArray& name)
{
    const qsizetype i = lowerBound(name);
    if (i < items_.size() && items_.at(i).Name == name)
        return items_[i];
    TProcRecord record;
    record.Name = name;
    items_.insert(i, record);
    return items_[i];
}

Profiler::Profiler() : frequency_(PerformanceFrequency()) {}

void Profiler::Calibrate()
{
    // The probes are timed whether or not profiling is on now, since it can be
    // switched on later in the run and its cost is what the report leaves out.
    const qint64 start = PerformanceCounter();
    // The probe dies at the end of each pass, so the cost of Record is measured too.
    for (int i = 0; i < 1000; ++i) {
        TProfiler probe(this, QByteArrayLiteral("EmptyProc"));
    }
    calibration_ = PerformanceCounter() - start;
    // Removes EmptyProc, which would otherwise appear in the report.
    totals_.Clear();
}

void Profiler::Record(const QByteArray& name, qint64 elapsedTicks)
{
    TProcRecord& record = totals_.FindOrInsert(name.left(MaxNameLength));
    ++record.Count;
    record.TotalTicks += elapsedTicks;
    if (elapsedTicks > record.MaxTicks)
        record.MaxTicks = elapsedTicks;
}

qint64 Profiler::ms(qint64 ticks) const
{
    if (frequency_ <= 0)
        return 0;
    // Multiplying first keeps the precision, and 128 bits keep the product from overflowing. At
    // 10,000,000 ticks a second, 15,000 ticks give 1 ms, the fraction being cut off.
    return qint64(__int128(ticks) * 1000 / frequency_);
}

QStringList Profiler::ReportLines(const QString& userName, const QDateTime& now) const
{
    const QLocale c = QLocale::c();
    const QDate day = now.date();
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(day.day(), 2, 10, QLatin1Char('0'))
                             .arg(c.monthName(day.month(), QLocale::ShortFormat))
                             .arg(day.year(), 4, 10, QLatin1Char('0'));
    QStringList lines;
    lines << QString();
    lines << QStringLiteral("User ") + userName + QStringLiteral(" Session ended ") + date + u' ' +
                 now.time().toString(QStringLiteral("HH:mm"));
    lines << QString();
    lines << QStringLiteral("Procedure Name                                 Count   Adj Total     Average     Maximum");
    lines << QStringLiteral("                                                        Time (ms)   Time (ms)   Time (ms)");
    lines << QString();
    for (const TProcRecord& r : totals_.Items()) {
        if (r.Count <= 0)
            continue;
        // The calibration covers 1000 probes, so each call bears a thousandth of it: with 5000
        // ticks measured, 200 calls take off 1000. Very short calls can fall below zero and are
        // held at 0.
        qint64 adjusted = r.TotalTicks - qint64(__int128(calibration_) * r.Count / 1000);
        if (adjusted < 0)
            adjusted = 0;
        // The average divides whole milliseconds, so 7 ms over 2 calls shows 3. The maximum is
        // shown without the adjustment.
        lines << QString::asprintf("%-40s  %10lld  %10lld  %10lld  %10lld", r.Name.constData(),
                                   static_cast<long long>(r.Count), static_cast<long long>(ms(adjusted)),
                                   static_cast<long long>(ms(adjusted) / r.Count),
                                   static_cast<long long>(ms(r.MaxTicks)));
    }
    lines << QString();
    return lines;
}

void Profiler::AppendReport(const QString& folder, const QString& userName, const QDateTime& now) const
{
    // The folder must end with a separator, as the name is joined on directly.
    const QString fileName = folder + QStringLiteral("TIMING.INF");
    QFile file(fileName);
    QByteArray bytes;
    for (const QString& line : ReportLines(userName, now))
        bytes += ToWin1252(line) + '\n';
    // The write may only reach the buffer, so the flush is checked as well to notice a full disk.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() || !file.flush())
        throw Exception(QStringLiteral("Error writing %1").arg(fileName));
}

void Profiler::Finish()
{
    if (profilingOn() && !totals_.IsEmpty() && hasService<TDirManager>()) {
        // With no company open there is no Support folder, and the report
        // must not land in the working directory instead.
        const QString folder = GetDirManager().GetSupportFolder();
        if (!folder.isEmpty())
            AppendReport(folder, GetWindowsUserName(), Now());
    }
    totals_.Clear();
}

// The start time is the last member initialised, so storing the name is not measured.
TProfiler::TProfiler(Profiler* owner, QByteArray name)
    : owner_(owner), name_(std::move(name)), start_(PerformanceCounter())
{
}

TProfiler::TProfiler(TProfiler&& other) noexcept
    : owner_(other.owner_), name_(std::move(other.name_)), start_(other.start_)
{
    // Disarms the source, whose destructor would otherwise record the same call twice.
    other.owner_ = nullptr;
}

TProfiler& TProfiler::operator=(TProfiler&& other) noexcept
{
    if (this != &other) {
        // The probe being replaced ends here and is recorded before its fields are overwritten.
        finish();
        owner_ = other.owner_;
        name_ = std::move(other.name_);
        start_ = other.start_;
        other.owner_ = nullptr;
    }
    return *this;
}

TProfiler::~TProfiler()
{
    finish();
}

void TProfiler::finish()
{
    if (!owner_)
        return;
    owner_->Record(name_, PerformanceCounter() - start_);
    owner_ = nullptr;
}

TProfiler ProfileEnter(const QString& name)
{
    if (!profilingOn())
        return TProfiler();
    // Converting first makes the limit count single Windows-1252 bytes, the same unit Record cuts
    // by.
    return TProfiler(&service<Profiler>(), ToWin1252(name).left(MaxNameLength));
}

} // namespace qm
