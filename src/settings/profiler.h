#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace qm {

// Totals of one probe name.
struct TProcRecord
{
    QByteArray Name; // at most 40 characters
    qint64 Count = 0;
    qint64 TotalTicks = 0;
    qint64 MaxTicks = 0;
};

// The profiler totals, in name order (byte order, as every short-text list).
class TProcList
{
public:
    TProcRecord* FindByName(const QByteArray& name);
    TProcRecord& FindOrInsert(const QByteArray& name);
    const QList<TProcRecord>& Items() const { return items_; }
    bool IsEmpty() const { return items_.isEmpty(); }
    void Clear() { items_.clear(); }

private:
    qsizetype lowerBound(const QByteArray& name) const;

    QList<TProcRecord> items_;
};

// The profiler of the run: counts calls and counter time per probe name while
// the application settings' debug options hold dbProfiling, and appends a
// report to "TIMING.INF" in the company's Support folder at the end.
class Profiler
{
public:
    Profiler();

    // Measures what 1000 probes cost, so the report can leave that out.
    void Calibrate();
    void Record(const QByteArray& name, qint64 elapsedTicks);

    const TProcList& Totals() const { return totals_; }
    qint64 Calibration() const { return calibration_; }
    qint64 Frequency() const { return frequency_; }

    // The report's lines as appended to the file (empty line first).
    QStringList ReportLines(const QString& userName, const QDateTime& now) const;
    // Appends the report to folder + "TIMING.INF" (the file is created when
    // missing); raises qm::Exception with the file's name when it cannot be
    // written.
    void AppendReport(const QString& folder, const QString& userName, const QDateTime& now) const;
    // At the end of the run: the report when profiling is on and anything was
    // timed, into the installed directory manager's Support folder; then the
    // totals are emptied.
    void Finish();

private:
    qint64 ms(qint64 ticks) const;

    TProcList totals_;
    qint64 calibration_ = 0;
    qint64 frequency_ = 0;
};

// One timing probe: made by ProfileEnter, recorded when it goes out of scope.
class [[nodiscard]] TProfiler
{
public:
    TProfiler() = default;
    TProfiler(Profiler* owner, QByteArray name);
    TProfiler(TProfiler&& other) noexcept;
    TProfiler& operator=(TProfiler&& other) noexcept;
    TProfiler(const TProfiler&) = delete;
    TProfiler& operator=(const TProfiler&) = delete;
    ~TProfiler();

    bool active() const { return owner_ != nullptr; }

private:
    void finish();

    Profiler* owner_ = nullptr;
    QByteArray name_;
    qint64 start_ = 0;
};

// A probe when profiling is on at the moment of the call (names longer than
// 40 characters count under their first 40); otherwise an inactive one.
[[nodiscard]] TProfiler ProfileEnter(const QString& name);

} // namespace qm
