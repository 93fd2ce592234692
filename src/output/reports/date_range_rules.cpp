/*
 * Turns typed dates into day numbers and picks the hint for a wrong one, with no widgets involved.
 * A text is checked alone by CheckDateEdit, replaced through ResetDateText when that fails, and
 * compared with its partner by CheckDateRange, which leaves the minimum and maximum to the first
 * check.
 */
#include "output/reports/date_range_rules.h"

#include "store/tollis_system.h"

namespace qm {

namespace {

const QString picture = QStringLiteral("dd/mm/yyyy");

} // namespace

// When DateToDMY leaves m at 0 there is no month to work on, and the date comes back unchanged.
Date FirstDayOfMonth(Date date)
{
    int d = 0, m = 0, y = 0;
    DateToDMY(date, d, m, y);
    return m == 0 ? date : DMYToDate(1, m, y);
}

Date LastDayOfMonth(Date date)
{
    int d = 0, m = 0, y = 0;
    DateToDMY(date, d, m, y);
    // DaysInMonth needs the year for February: 10/02/2024 gives 29/02/2024.
    return m == 0 ? date : DMYToDate(DaysInMonth(m, y), m, y);
}

Date ReadDateText(const QString& text)
{
    return StrToJulDate(text.trimmed(), picture);
}

std::optional<QString> CheckDateEdit(const QString& text, DateRangeField field, bool asAt)
{
    const Date date = ReadDateText(text);
    if (date == BadDate || date <= 0) {
        if (asAt)
            return QStringLiteral("Please enter a valid date.");
        return field == DateRangeField::From ? QStringLiteral("Please enter a valid start date.")
                                             : QStringLiteral("Please enter a valid finish date.");
    }
    if (date < MinValidDate)
        return QStringLiteral("The minimum date allowed is ") + JulToStr(MinValidDate, picture);
    if (date > MaxValidDate)
        return QStringLiteral("The maximum date allowed is ") + JulToStr(MaxValidDate, picture);
    return std::nullopt;
}

QString ResetDateText(DateRangeField field, Date today)
{
    return JulToStr(field == DateRangeField::From ? FirstDayOfMonth(today) : LastDayOfMonth(today), u"dd/mm/yy");
}

std::optional<DateRangeProblem> CheckDateRange(const QString& fromText, const QString& toText, bool asAt, Date& from,
                                               Date& to)
{
    // Both results are written before any test, so after a problem they may hold BadDate and must
    // not be used.
    from = ReadDateText(fromText);
    to = asAt ? 0 : ReadDateText(toText);
    if (from == BadDate || from <= 0)
        return DateRangeProblem{DateRangeField::From, asAt ? QStringLiteral("Please enter a valid date")
                                                           : QStringLiteral("Please enter a valid start date")};
    if (asAt)
        return std::nullopt;
    if (to == BadDate || to <= 0)
        return DateRangeProblem{DateRangeField::To, QStringLiteral("Please enter a valid finish date")};
    // The same day twice passes as a one-day range.
    if (to < from)
        return DateRangeProblem{DateRangeField::To,
                                QStringLiteral("Please enter a finish date the same as or later than the start date")};
    return std::nullopt;
}

} // namespace qm
