/*
 * Converts between day numbers, calendar dates and text by integer arithmetic. DMYToDate and
 * DateToDMY are the two directions the rest builds on: formatting splits a day number first, and
 * parsing collects day, month and year and lets DMYToDate judge them. Conversions to a day number
 * signal trouble by value, 0 for no date and BadDate for a wrong one, while the month arithmetic
 * throws.
 */
#include "core/day_dates.h"

#include "platform/clock.h"
#include "core/exception.h"

namespace qm {

namespace {

// Days since 1 March of year 0 style civil arithmetic; exact for any year.
constexpr qint64 daysFromCivil(qint64 y, int m, int d)
{
    // January and February count as the end of the previous year, which puts the leap day last and
    // lets one formula serve every month.
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // Months are numbered from March as 0, and (153 * month + 2) / 5 gives the days before each:
    // 0, 31, 61 for March, April, May.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

constexpr qint64 DayZero = daysFromCivil(MinDateYear, 1, 1);
constexpr qint64 LastDay = daysFromCivil(MaxDateYear, 12, 31) - DayZero;
static_assert(daysFromCivil(2000, 1, 1) - DayZero == 146097);

constexpr const char* MonthNames[12] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};

bool isPictureLetter(QChar c)
{
    const char16_t u = c.toLower().unicode();
    return u == u'd' || u == u'm' || u == u'y' || u == u'n';
}

[[noreturn]] void assertionFailure(int line)
{
    throw EAssertionFailed(QStringLiteral("Assertion failure (day_dates.cpp, line %1)").arg(line));
}

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int month, int year)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool ValidDate(int day, int month, int year)
{
    return year >= MinDateYear && year <= MaxDateYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(month, year);
}

Date DMYToDate(int day, int month, int year)
{
    // 1 January 1600 passes and gives 0, the value that elsewhere means no date.
    if (!ValidDate(day, month, year)) return BadDate;
    return Date(daysFromCivil(year, month, day) - DayZero);
}

void DateToDMY(Date date, int& day, int& month, int& year)
{
    if (date < 0 || date > LastDay) {
        day = month = year = 0;
        return;
    }
    // The inverse of daysFromCivil.
    const qint64 z = date + DayZero;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. On the last day of a cycle, 146096 - 100 + 4
    // - 1 = 145999 gives year 399, where plain division would give 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula: day 30 gives 152 / 153 = 0, March, and day 31 gives 157 / 153 =
    // 1, April.
    const qint64 mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

QDate DateToQDate(Date date)
{
    if (date <= 0) return QDate();
    int d, m, y;
    DateToDMY(date, d, m, y);
    return y ? QDate(y, m, d) : QDate();
}

Date QDateToDate(const QDate& date)
{
    // An invalid QDate means no date, while a valid one outside the handled years comes back as
    // BadDate.
    if (!date.isValid()) return 0;
    return DMYToDate(date.day(), date.month(), date.year());
}

namespace {

// The number with zeros in front up to width characters, as
// QString::number(value).rightJustified(width, '0') gives it: every date a
// report prints passes here, so no text is made on the way.
void appendPadded(QString& out, int value, qsizetype width)
{
    if (value < 0) {
        out += QString::number(value).rightJustified(width, QLatin1Char('0'));
        return;
    }
    char digits[12];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (qsizetype k = n; k < width; ++k)
        out += QLatin1Char('0');
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}

} // namespace

QString FormatJulDate(Date date, QStringView picture)
{
    if (date <= 0) return QString();
    int day, month, year;
    DateToDMY(date, day, month, year);
    if (year == 0) return QString();
    QString out;
    out.reserve(picture.size() + 8);
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture[i];
        if (!isPictureLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        i += run;
        const char16_t kind = c.toLower().unicode();
        if (kind == u'n') {
            // Cuts the name to the run but never pads it: for March, three letters give "Mar" and
            // nine give "March".
            out += QString::fromLatin1(MonthNames[month - 1]).left(run);
            continue;
        }
        int value = kind == u'd' ? day : kind == u'm' ? month : year;
        // Fewer than four letters show the year within its century: 2005 is "05" for "yy".
        if (kind == u'y' && run < 4) value %= 100;
        appendPadded(out, value, run);
    }
    return out;
}

QString JulToStr(Date date, QStringView picture)
{
    return FormatJulDate(date, picture);
}

Date StrToJulDate(QStringView text, QStringView picture)
{
    if (text.trimmed().isEmpty()) return 0;
    // A part the picture lacks keeps its start value and makes the result BadDate; -1 for the year
    // keeps a typed "00" distinct from no year.
    int day = 0, month = 0, year = -1;
    bool shortYear = false;
    qsizetype t = 0;
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture[i];
        if (!isPictureLetter(c)) {
            if (t >= text.size() || text[t] != c) return BadDate;
            ++t;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        i += run;
        // Blanks are skipped before a picture letter but not before a literal character, which
        // must match exactly.
        while (t < text.size() && text[t] == QLatin1Char(' '))
            ++t;
        const char16_t kind = c.toLower().unicode();
        if (kind == u'n') {
            qsizetype start = t;
            while (t < text.size() && text[t].isLetter())
                ++t;
            const QString name = text.mid(start, t - start).toString();
            if (name.isEmpty()) return BadDate;
            month = 0;
            // The first month that begins with the typed letters wins, so "Ma" is March and "J" is
            // January.
            for (int m = 0; m < 12 && !month; ++m)
                if (QString::fromLatin1(MonthNames[m]).startsWith(name, Qt::CaseInsensitive)) month = m + 1;
            if (!month) return BadDate;
            continue;
        }
        // Up to the picture's width in digits; a single letter reads all digits.
        const qsizetype maxDigits = run == 1 ? 4 : run;
        qsizetype start = t;
        int value = 0;
        // The width limit lets "ddmmyyyy" split "01022000"; isDigit also accepts the digits of
        // other scripts, hence the ASCII test.
        while (t < text.size() && t - start < maxDigits && text[t].isDigit() && text[t].unicode() < 128) {
            value = value * 10 + (text[t].unicode() - u'0');
            ++t;
        }
        if (t == start) return BadDate;
        if (kind == u'd')
            day = value;
        else if (kind == u'm')
            month = value;
        else {
            year = value;
            // Counts the digits typed, not the letters of the picture, so "99" under "yyyy" is
            // still a short year.
            shortYear = t - start <= 2;
        }
    }
    if (t < text.size() && !text.mid(t).trimmed().isEmpty()) return BadDate;
    if (year < 0) return BadDate;
    if (shortYear) {
        // With the window starting at 1970, 70 stays 1970, while 69 first becomes 1969 and then
        // moves to 2069.
        const int century = CenturyWindowStart / 100 * 100;
        year += century;
        if (year < CenturyWindowStart) year += 100;
    }
    return DMYToDate(day, month, year);
}

Date JulToday()
{
    return QDateToDate(Today());
}

void IncMonthYear(int& month, int& year, int n)
{
    if (month < 1 || month > 12 || year < 1) assertionFailure(__LINE__);
    month += n;
    // Whole years first so that a large step does not loop for long.
    if (month > 12 || month < 1) {
        // Month 25 gives 24 / 12 = 2 years and leaves 1; month -11 gives -(23 / 12) = -1 year and
        // also leaves 1.
        const int years = (month - 1) >= 0 ? (month - 1) / 12 : -((12 - month) / 12);
        year += years;
        month -= years * 12;
    }
    while (month > 12) {
        month -= 12;
        ++year;
    }
    while (month < 1) {
        month += 12;
        --year;
    }
}

void DecMonthYear(int& month, int& year, int n)
{
    IncMonthYear(month, year, -n);
}

Date LastDayOfPrevMonth(Date date)
{
    if (date <= 0) return -1;
    int day, month, year;
    DateToDMY(date, day, month, year);
    if (year == 0) return -1;
    DecMonthYear(month, year, 1);
    // For a date in January 1600 this is December 1599, which DMYToDate turns into BadDate.
    return DMYToDate(DaysInMonth(month, year), month, year);
}

int MonthsBetween(Date a, Date b)
{
    const Date earlier = b >= a ? a : b;
    const Date later = b >= a ? b : a;
    int d1, m1, y1, d2, m2, y2;
    DateToDMY(earlier, d1, m1, y1);
    DateToDMY(later, d2, m2, y2);
    // Days play no part: 31 January and 1 February are one month apart.
    return (y2 - y1) * 12 + m2 - m1;
}

} // namespace qm
