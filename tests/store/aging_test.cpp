/*
 * Checks how amounts are sorted into four age periods, oldest first. StartAging sets the period
 * boundaries from a setting and a date, and must come before anything is placed; PlaceAgedAmount
 * then adds one dated amount to its period and to the total, and PlaceOpeningBalance spreads a
 * balance carried forward in the same way.
 */
#include "store/aging.h"
#include "common/test_support.h"
#include "core/exception.h"

#include <limits>

#include <gtest/gtest.h>

using namespace qm;

namespace {

using qm::test::d;

} // namespace

TEST(Aging, BoundariesBySetting)
{
    struct Case
    {
        quint8 setting;
        Date asAt;
        Date expected[4];
    };
    // Settings 0, 1 and 2 step back 7, 14 and 30 days; 3 uses the ends of the preceding months, so
    // 15 March gives 29 February in a leap year. An unknown setting puts all boundaries on the
    // date itself.
    const Case cases[] = {
        {0, d(31, 3, 2024), {d(10, 3, 2024), d(17, 3, 2024), d(24, 3, 2024), d(31, 3, 2024)}},
        {1, d(31, 3, 2024), {d(18, 2, 2024), d(3, 3, 2024), d(17, 3, 2024), d(31, 3, 2024)}},
        {2, d(31, 3, 2024), {d(1, 1, 2024), d(31, 1, 2024), d(1, 3, 2024), d(31, 3, 2024)}},
        {3, d(15, 3, 2024), {d(31, 12, 2023), d(31, 1, 2024), d(29, 2, 2024), d(15, 3, 2024)}},
        {9, d(15, 3, 2024), {d(15, 3, 2024), d(15, 3, 2024), d(15, 3, 2024), d(15, 3, 2024)}},
    };
    for (const auto& c : cases) {
        TAgedBalances aged;
        StartAging(aged, c.setting, c.asAt);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(aged.Periods[i], c.expected[i]) << int(c.setting) << " boundary " << i;
    }
}

TEST(Aging, AmountsFallInTheirPeriods)
{
    // Seven-day periods at 31 March: B0 10 March, B1 17 March, B2 24 March.
    struct Case
    {
        Date date;
        int period;
    };
    // A boundary date belongs to the period it closes: 24 March falls in period 2, 25 March in
    // period 3. Period 0 has no lower limit.
    const Case cases[] = {
        {d(31, 3, 2024), 3}, {d(25, 3, 2024), 3}, {d(24, 3, 2024), 2}, {d(18, 3, 2024), 2},
        {d(17, 3, 2024), 1}, {d(11, 3, 2024), 1}, {d(10, 3, 2024), 0}, {d(1, 1, 2020), 0},
    };
    for (const auto& c : cases) {
        TAgedBalances aged;
        StartAging(aged, AgingSevenDays, d(31, 3, 2024));
        PlaceAgedAmount(aged, c.date, 500);
        PlaceAgedAmount(aged, c.date, 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(aged.Balances[i], i == c.period ? 500 : 0)
                << FormatJulDate(c.date, u"dd/mm/yyyy").toStdString();
        EXPECT_EQ(aged.Total, 500);
    }
}

// Balances that would leave 64 bits are refused and keep what they held.
TEST(Aging, ASumBeyondTheRangeIsRefused)
{
    constexpr Money big = std::numeric_limits<Money>::max();
    // Each pair goes one step too far. The minimum is -big - 1, so -big takes -1 but not -2.
    const struct
    {
        Money first, second;
    } cases[] = {{big, 1}, {-big, -2}, {big - 5, 6}};
    for (const auto& c : cases) {
        TAgedBalances aged;
        StartAging(aged, AgingSevenDays, d(31, 3, 2024));
        PlaceAgedAmount(aged, d(31, 3, 2024), c.first);
        try {
            PlaceAgedAmount(aged, d(30, 3, 2024), c.second);
            ADD_FAILURE() << c.first << " + " << c.second << " gave " << aged.Total;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Amount out of range"));
        }
        // The refusal must come before either figure changes, or total and periods would disagree.
        EXPECT_EQ(aged.Total, c.first);
        EXPECT_EQ(aged.Balances[3], c.first);
    }
}

TEST(Aging, OpeningBalanceSplitsIntoPeriods)
{
    // The named parts make 600 of the 1000, which leaves 400 for the oldest period.
    const OpeningBalance opening{d(31, 3, 2024), 1000, 100, 200, 300};
    struct Case
    {
        quint8 setting;
        Date asAt;
        Money expected[4];
        Money total;
    };
    // Each part is dated at its period's boundary on the opening date: 100 on 31 March, 200 on 24
    // March, 300 on 17 March and 400 on 10 March. Seen from 23 March, with boundaries 2, 9, 16 and
    // 23 March, the first two are still to come, 300 is in period 3 and 400 in period 2.
    const Case cases[] = {
        // At the opening date: each part in its own period, the rest oldest.
        {AgingSevenDays, d(31, 3, 2024), {400, 300, 200, 100}, 1000},
        // A week on, everything moves one period older.
        {AgingSevenDays, d(7, 4, 2024), {700, 200, 100, 0}, 1000},
        // Before the opening date the parts dated later do not count yet.
        {AgingSevenDays, d(23, 3, 2024), {0, 0, 400, 300}, 700},
        {AgingSevenDays, d(1, 3, 2024), {0, 0, 0, 0}, 0},
        {AgingCalendarMonth, d(31, 3, 2024), {400, 300, 200, 100}, 1000},
        {AgingCalendarMonth, d(30, 4, 2024), {700, 200, 100, 0}, 1000},
    };
    for (const auto& c : cases) {
        TAgedBalances aged;
        StartAging(aged, c.setting, c.asAt);
        PlaceOpeningBalance(aged, c.setting, c.asAt, opening);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(aged.Balances[i], c.expected[i]) << int(c.setting) << " " << c.asAt << " period " << i;
        EXPECT_EQ(aged.Total, c.total);
    }
    TAgedBalances none;
    StartAging(none, 0, d(31, 3, 2024));
    // An opening date of 0 means there is no opening balance, so the 1000 is ignored.
    PlaceOpeningBalance(none, 0, d(31, 3, 2024), OpeningBalance{0, 1000, 0, 0, 0});
    EXPECT_EQ(none.Total, 0);
}
