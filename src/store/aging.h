#pragma once

#include "core/day_dates.h"
#include "core/money.h"

namespace qm {

// Aging period lengths by the company's Preferred_Aging_Period.
enum : quint8 { AgingSevenDays = 0, AgingFourteenDays = 1, AgingThirtyDays = 2, AgingCalendarMonth = 3 };

// A customer's balance aged into four periods. Periods[3] is the as-at date
// and each earlier boundary one period before the next; Balances[0] is the
// oldest (three or more periods back), Balances[3] the current period.
struct TAgedBalances
{
    Date Periods[4] = {0, 0, 0, 0};
    Money Balances[4] = {0, 0, 0, 0};
    Money Total = 0;
};

// One aging period before the date: 7, 14 or 30 days, or the last day of the
// previous month; an unknown setting gives the date itself.
Date AgingPeriodBack(quint8 setting, Date date);

// Fills the boundaries for the as-at date and zeroes the balances.
void StartAging(TAgedBalances& aged, quint8 setting, Date asAt);

// Adds a non-zero amount to the total and to the period its date falls in.
void PlaceAgedAmount(TAgedBalances& aged, Date date, Money amount);

// A customer's opening balance: the whole balance at its date, of which the
// three parts fell due in the period of the date and the two before it; the
// rest counts as older. Parts dated after the as-at date are left out.
struct OpeningBalance
{
    Date date = 0;
    Money total = 0;
    Money minus1 = 0;
    Money minus2 = 0;
    Money minus3 = 0;
};
void PlaceOpeningBalance(TAgedBalances& aged, quint8 setting, Date asAt, const OpeningBalance& opening);

// The parts of an opening balance with the dates they are aged at, oldest
// first: the rest, then the parts due two periods and one period before its
// date, then the part due in the period of its date.
struct OpeningBalancePart
{
    Date date = 0;
    Money amount = 0;
};
void OpeningBalanceParts(quint8 setting, const OpeningBalance& opening, OpeningBalancePart (&parts)[4]);

} // namespace qm
