/*
 * Checks the profiler against a counter that the tests drive by hand, so tick totals and report
 * text can be compared exactly. Probes or direct Record calls feed the totals, Calibrate measures
 * what the probes themselves cost, and the report takes that cost off. The counter is shared by
 * the whole program, so the fixture resets and installs it for each test and takes it out
 * afterwards.
 */
#include "platform/service.h"
#include "settings/app_settings.h"
#include "core/exception.h"
#include "settings/profiler.h"
#include "settings/timers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm::test {

namespace {

// Every reading of the counter moves it on by one tick; the counter runs at
// 1000 ticks a second, so a tick is a millisecond.
qint64 counter = 0;
qint64 steppingCounter() { return counter++; }

class ProfilerTest : public ::testing::Test
{
protected:
    ProfilerTest()
    {
        counter = 0;
        SetPerformanceCounterSource(&steppingCounter, 1000);
    }
    ~ProfilerTest() override { SetPerformanceCounterSource(nullptr, 0); }

    TApplicationSettings settings;
    ServiceInstall<TApplicationSettings> installSettings{settings};
};

TEST_F(ProfilerTest, ProbesCountOnlyWhileProfilingIsOn)
{
    Profiler profiler;
    ServiceInstall<Profiler> installProfiler(profiler);
    {
        auto probe = ProfileEnter(QStringLiteral("TTollisSystem.Open"));
        EXPECT_FALSE(probe.active());
    }
    EXPECT_TRUE(profiler.Totals().IsEmpty());

    // ProfileEnter looks at the option through the installed settings, so setting it here affects
    // the next probe.
    settings.Debug_Options = TApplicationSettings::dbProfiling;
    for (int i = 0; i < 2; ++i) {
        auto probe = ProfileEnter(QStringLiteral("TTollisSystem.Save"));
        // The start reading adds one tick and the end reading sees it: steps of 10 and 20 are
        // recorded as 11 and 21.
        counter += 10 * (i + 1);
    }
    {
        auto probe = ProfileEnter(QStringLiteral("A name that runs on well past forty characters"));
    }
    const auto& items = profiler.Totals().Items();
    ASSERT_EQ(items.size(), 2);
    // Names are cut to 40 characters, and items are listed by name, not in the order they were
    // recorded.
    EXPECT_EQ(items[0].Name, QByteArray("A name that runs on well past forty char"));
    EXPECT_EQ(items[1].Name, QByteArray("TTollisSystem.Save"));
    EXPECT_EQ(items[1].Count, 2);
    EXPECT_EQ(items[1].TotalTicks, 11 + 21);
    EXPECT_EQ(items[1].MaxTicks, 21);
}

TEST_F(ProfilerTest, CalibrationLeavesNothingListed)
{
    Profiler profiler;
    // The first reading returns 0 and the last 2001, because the 2000 probe readings lie between
    // them.
    profiler.Calibrate();
    // 1000 probes of two readings each, between the two readings around them.
    EXPECT_EQ(profiler.Calibration(), 2001);
    EXPECT_TRUE(profiler.Totals().IsEmpty());
}

TEST_F(ProfilerTest, ReportLayoutAndAppend)
{
    Profiler profiler;
    profiler.Calibrate(); // 2001 ticks per 1000 probes
    // Two calls cost 2 x 2.001 ticks, so 4000 becomes 3995.998 and prints as 3996, averaging 1998.
    // The maximum is not adjusted. EmptyQuick would come to -1.001 and is shown as 0.
    profiler.Record("TInvoiceEntryForm.DoSave", 1500);
    profiler.Record("TInvoiceEntryForm.DoSave", 2500);
    profiler.Record("EmptyQuick", 1);
    const QDateTime at(QDate(2026, 12, 5), QTime(9, 7));
    const QStringList expected = {
        "",
        "User jo Session ended 05-Dec-2026 09:07",
        "",
        "Procedure Name                                 Count   Adj Total     Average     Maximum",
        "                                                        Time (ms)   Time (ms)   Time (ms)",
        "",
        "EmptyQuick                                         1           0           0           1",
        "TInvoiceEntryForm.DoSave                           2        3996        1998        2500",
        "",
    };
    EXPECT_EQ(profiler.ReportLines("jo", at), expected);

    QTemporaryDir dir;
    // The trailing slash matters, since the file name is joined straight on.
    const QString folder = dir.path() + u'/';
    profiler.AppendReport(folder, "jo", at);
    profiler.AppendReport(folder, "jo", at);
    QFile file(folder + "TIMING.INF");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), (expected.join('\n') + '\n').repeated(2).toLatin1());
    // A missing folder is reported by an exception.
    EXPECT_THROW(profiler.AppendReport(dir.path() + "/missing/", "jo", at), Exception);
}

} // namespace

} // namespace qm::test
