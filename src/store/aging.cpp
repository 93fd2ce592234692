/*
 * Splits balances into four aging periods counted back from an as-at date. StartAging must run
 * first, because PlaceAgedAmount chooses a period by the boundaries it sets. Opening balances are
 * cut into dated parts that take the same path.
 */
#include "store/aging.h"

namespace qm {

Date AgingPeriodBack(quint8 setting, Date date)
{
    switch (setting) {
    case AgingSevenDays:
        return date - 7;
    case AgingFourteenDays:
        return date - 14;
    case AgingThirtyDays:
        return date - 30;
    case AgingCalendarMonth:
        return LastDayOfPrevMonth(date);
    default:
        return date;
    }
}

void StartAging(TAgedBalances& aged, quint8 setting, Date asAt)
{
    aged = TAgedBalances();
    aged.Periods[3] = asAt;
    // Runs backwards since each boundary derives from the later one: thirty days from day 100 give
    // 10, 40, 70, 100.
    for (int i = 2; i >= 0; --i)
        aged.Periods[i] = AgingPeriodBack(setting, aged.Periods[i + 1]);
}

void PlaceAgedAmount(TAgedBalances& aged, Date date, Money amount)
{
    if (amount == 0) return;
    // A date on a boundary belongs to the older period: with those boundaries day 71 is current
    // and day 70 is not. Dates past the as-at date count as current.
    Money& balance = date > aged.Periods[2]   ? aged.Balances[3]
                     : date > aged.Periods[1] ? aged.Balances[2]
                     : date > aged.Periods[0] ? aged.Balances[1]
                                              : aged.Balances[0];
    // Both sums first: a refused amount leaves the balances as they were.
    const Money total = AddMoney(aged.Total, amount);
    balance = AddMoney(balance, amount);
    aged.Total = total;
}

void PlaceOpeningBalance(TAgedBalances& aged, quint8 setting, Date asAt, const OpeningBalance& opening)
{
    // Date 0 stands for no opening balance.
    if (opening.date == 0) return;
    if (asAt >= opening.date) PlaceAgedAmount(aged, opening.date, opening.minus1);
    // With calendar months each older part is dated the day before its
    // month-end boundary rather than on it.
    const Date shift = setting == AgingCalendarMonth ? 1 : 0;
    const Money parts[3] = {opening.minus2, opening.minus3,
                            opening.total - opening.minus1 - opening.minus2 - opening.minus3};
    Date c = opening.date;
    for (Money part : parts) {
        // Steps from the unshifted boundary; the shift applies only when placing.
        c = AgingPeriodBack(setting, c);
        if (asAt >= c) PlaceAgedAmount(aged, c - shift, part);
    }
}

// Returns all four parts without an as-at test; their amounts add up to the total.
void OpeningBalanceParts(quint8 setting, const OpeningBalance& opening, OpeningBalancePart (&parts)[4])
{
    const Date shift = setting == AgingCalendarMonth ? 1 : 0;
    const Date c1 = AgingPeriodBack(setting, opening.date);
    const Date c2 = AgingPeriodBack(setting, c1);
    const Date c3 = AgingPeriodBack(setting, c2);
    parts[0] = {c3 - shift, opening.total - opening.minus1 - opening.minus2 - opening.minus3};
    parts[1] = {c2 - shift, opening.minus3};
    parts[2] = {c1 - shift, opening.minus2};
    parts[3] = {opening.date, opening.minus1};
}

} // namespace qm
