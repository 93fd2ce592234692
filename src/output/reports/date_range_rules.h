#pragma once

// The checks of the report dialog's dates, apart from the dialog.

#include "core/day_dates.h"

#include <QString>

#include <optional>

namespace qm {

enum class DateRangeField { From, To };

// The first and last day of the month of a date.
Date FirstDayOfMonth(Date date);
Date LastDayOfMonth(Date date);

// A date as typed: "dd/mm/yyyy" or "dd/mm/yy"; 0 for an empty text, BadDate
// for one that is no date.
Date ReadDateText(const QString& text);

// The check of one date edit (on leaving it, and on OK): the hint to show, or
// nothing when the text is a date in the valid range. A failed edit is reset
// (ResetDateText).
std::optional<QString> CheckDateEdit(const QString& text, DateRangeField field, bool asAt);
// What a failed edit shows afterwards: the first (from) or last (to) day of
// today's month as "dd/mm/yy".
QString ResetDateText(DateRangeField field, Date today);

// The check of the dialog's OK after both edits passed: the edit and hint of
// the first problem, or nothing with the dates read. In as-at mode the
// finish date is 0.
struct DateRangeProblem
{
    DateRangeField field;
    QString message;
};
std::optional<DateRangeProblem> CheckDateRange(const QString& fromText, const QString& toText, bool asAt, Date& from,
                                               Date& to);

} // namespace qm
