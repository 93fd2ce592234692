/*
 * Turns payment terms into wording and into due and discount dates. The rules themselves work on
 * TermsValues; the overloads taking a record copy its values and pass them on. Dates are split
 * into day, month and year, moved by month, cut to the month's length and composed again. The
 * discount date of types 1 and 2 is capped by the due date, so a change to the due date rule can
 * move both.
 */
#include "store/payment_terms_rules.h"

#include "core/checks.h"

#include <algorithm>

namespace qm {

namespace {

struct Dmy
{
    int day;
    int month;
    int year;
};

Dmy split(Date date)
{
    // Starts from zeros; the callers below take a month of 0 to mean that the date has no calendar
    // day.
    Dmy d{};
    DateToDMY(date, d.day, d.month, d.year);
    return d;
}

Date compose(const Dmy& d)
{
    return DMYToDate(d.day, d.month, d.year);
}

int daysInMonth(int month, int year)
{
    return DaysInMonth(month, year);
}

// Leaves the day alone, so 31 January becomes 31 February until the caller cuts the day to the new
// month's length.
void nextMonth(Dmy& d)
{
    if (++d.month > 12) {
        d.month = 1;
        ++d.year;
    }
}

// A stored day of month outside 1..31 would compose no date at all; the
// dialogs never store one, and clamping keeps a damaged record harmless.
int dayInMonth(qint32 day, int month, int year)
{
    return int(std::clamp<qint64>(day, 1, daysInMonth(month, year)));
}

QString percentText(qint64 thousandths)
{
    const qint64 magnitude = thousandths < 0 ? -thousandths : thousandths;
    // The sign is written apart because the whole part may be 0: -250 gives "-0.250", and 2500
    // gives "2.500".
    return QStringLiteral("%1%2.%3")
        .arg(thousandths < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 1000)
        .arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

QString withinDaysClause(qint32 days)
{
    return QStringLiteral("if paid within %1 ").arg(days) +
           (days == 1 ? QStringLiteral("day of the invoice date")
                      : QStringLiteral("days of the invoice date"));
}

QString beforeDayClause(qint32 day)
{
    return QStringLiteral("if paid before the %1%2 ").arg(day).arg(OrdinalSuffix(day)) +
           QStringLiteral("day of the month");
}

} // namespace

// The values are matched by position, so this list must follow the member order of TermsValues.
TermsValues TermsValuesOf(const Payment_Terms_Rec& t)
{
    return TermsValues{t.Type, t.Due_Day, t.Due_Next_Month_Days, t.Discount_Percent, t.Discount_Day};
}

// 11, 12 and 13 fall through to "th", unlike 21, 22 and 23.
QString OrdinalSuffix(int n)
{
    switch (n) {
    case 1:
    case 21:
    case 31:
        return QStringLiteral("st");
    case 2:
    case 22:
        return QStringLiteral("nd");
    case 3:
    case 23:
        return QStringLiteral("rd");
    default:
        return (n >= 4 && n <= 30) ? QStringLiteral("th") : QString();
    }
}

QString PaymentTermsDesc(const TermsValues& t)
{
    QString text;
    switch (t.type) {
    case 0:
        text = QStringLiteral("Net due in %1 ").arg(t.dueDay) +
               (t.dueDay == 1 ? QStringLiteral("day") : QStringLiteral("days"));
        break;
    case 1:
        text = QStringLiteral("Net due on the %1%2 day of the month")
                   .arg(t.dueDay)
                   .arg(OrdinalSuffix(t.dueDay)) +
               QStringLiteral(", due the next month if issued within ") +
               QString::number(t.dueNextMonthDays) +
               (t.dueNextMonthDays == 1 ? QStringLiteral(" day of due date")
                                        : QStringLiteral(" days of due date"));
        break;
    case 2:
        text = QStringLiteral("Net due on the %1%2 day of the following month")
                   .arg(t.dueDay)
                   .arg(OrdinalSuffix(t.dueDay));
        break;
    default:
        return QString();
    }
    if (t.discountPercent != 0) {
        // Only type 1 reads discountDay as a day of the month. With type 0, 2500 and 7 this adds
        // ", Discount of 2.500 percent if paid within 7 days of the invoice date".
        text += QStringLiteral(", Discount of %1 percent ").arg(percentText(t.discountPercent)) +
                (t.type == 1 ? beforeDayClause(t.discountDay) : withinDaysClause(t.discountDay));
    }
    return text;
}

QString PaymentTermsDiscountDesc(const TermsValues& t)
{
    if (t.discountPercent == 0 || t.type < 0 || t.type > 2) return QString();
    return t.type == 1 ? beforeDayClause(t.discountDay) : withinDaysClause(t.discountDay);
}

int CalendarDayPart(Date a, Date b)
{
    Dmy first = split(std::min(a, b));
    Dmy second = split(std::max(a, b));
    // Without a calendar month on both sides, the plain number of days between the dates is used.
    if (first.month == 0 || second.month == 0) return std::max(a, b) - std::min(a, b);
    const int firstMonthLength = daysInMonth(first.month, first.year);
    if (first.day == firstMonthLength) first.day = 0;
    if (second.day == daysInMonth(second.month, second.year)) second.day = 0;
    // A smaller second day borrows the length of the first month: 20 January to 5 February gives 5
    // + 31 - 20 = 16. From 31 January to 15 February the first day counts as 0, which gives 15.
    return second.day >= first.day ? second.day - first.day : second.day + firstMonthLength - first.day;
}

Date CalcDueDate(Date date, const TermsValues* t)
{
    if (!t) return date;
    switch (t->type) {
    case 0:
        return date + t->dueDay;
    case 1: {
        const Dmy issued = split(date);
        if (issued.month == 0) return date; // no calendar day to count from
        Dmy due = issued;
        due.day = dayInMonth(t->dueDay, due.month, due.year);
        // The due day has already passed this month, so the next one is tried. Issued 31 January
        // with due day 30, this gives 28 February in a common year.
        if (due.day < issued.day) {
            nextMonth(due);
            due.day = std::min(due.day, daysInMonth(due.month, due.year));
        }
        const Date candidate = compose(due);
        // With due day 20 and dueNextMonthDays 5, an issue on 10 March is 10 days off and stays
        // due on 20 March; one on 17 March is 3 days off and moves to 20 April. An issue on the
        // due day itself counts 0 days, so it moves on even when dueNextMonthDays is 0.
        if (CalendarDayPart(date, candidate) > t->dueNextMonthDays) return candidate;
        // The day already cut for the earlier month is carried on as it is.
        nextMonth(due);
        due.day = std::min(due.day, daysInMonth(due.month, due.year));
        return compose(due);
    }
    case 2: {
        Dmy due = split(date);
        if (due.month == 0) return date;
        nextMonth(due);
        // Clamped only after the month has moved, so day 31 is cut to the length of the following
        // month and not of the issue month.
        due.day = dayInMonth(t->dueDay, due.month, due.year);
        return compose(due);
    }
    default:
        return date;
    }
}

Date CalcDiscountDate(Date date, const TermsValues* t)
{
    if (!t) return date;
    switch (t->type) {
    case 0:
        return date + t->discountDay;
    case 1: {
        Dmy d = split(date);
        if (d.month == 0) return date;
        // A plainer month test than the due date's; near month ends the two
        // may disagree, and the earlier of the two dates wins below.
        if (t->dueDay < d.day || qint64(t->dueDay) - d.day <= t->dueNextMonthDays) nextMonth(d);
        d.day = dayInMonth(t->discountDay, d.month, d.year);
        // The discount never runs past the due date. Issued 17 March with due day 20,
        // dueNextMonthDays 5 and discount day 10, the discount ends on 10 April, before the due
        // date of 20 April.
        return std::min(compose(d), CalcDueDate(date, t));
    }
    case 2:
        return std::min(date + t->discountDay, CalcDueDate(date, t));
    default:
        return date;
    }
}

namespace {

// Both texts name the one context the wording has always used.
void checkTerms(const Payment_Terms_Rec* terms)
{
    TmtCheck::IsAssignedPtr(terms, QStringLiteral("pPayment_Terms_Rec"),
                            QStringLiteral("TermUtils.PaymentTermsDesc"));
}

} // namespace

QString PaymentTermsDesc(const Payment_Terms_Rec* terms)
{
    checkTerms(terms);
    return PaymentTermsDesc(TermsValuesOf(*terms));
}

QString PaymentTermsDiscountDesc(const Payment_Terms_Rec* terms)
{
    checkTerms(terms);
    return PaymentTermsDiscountDesc(TermsValuesOf(*terms));
}

Date CalcDueDate(Date date, const Payment_Terms_Rec* terms)
{
    if (!terms) return date;
    const TermsValues values = TermsValuesOf(*terms);
    return CalcDueDate(date, &values);
}

Date CalcDiscountDate(Date date, const Payment_Terms_Rec* terms)
{
    if (!terms) return date;
    const TermsValues values = TermsValuesOf(*terms);
    return CalcDiscountDate(date, &values);
}

} // namespace qm
