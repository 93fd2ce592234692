/*
 * Pins down the day-number calendar: dates are integers counted from 1 January 1600, converted to
 * and from day, month and year, Qt dates and text. Known days and edge cases come from tables, and
 * one test walks the whole calendar against Qt's own. Zero stands for "no date" in texts and Qt
 * conversions, and BadDate marks a day that does not exist or cannot be read. Today's date is
 * tested through an installed fixed clock.
 */
#include "core/day_dates.h"

#include "platform/clock.h"
#include "platform/service.h"
#include "core/exception.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

// A day with the date a test expects for it. The date is that same day's number in the conversion
// tests, but the end of the month before in LastDayOfPreviousMonth.
struct Dmy
{
    int d, m, y;
    Date date;
};

} // namespace

TEST(DayDates, DayNumbersOfKnownDays)
{
    // 1600 is a leap year, so 1 March 1600 is day 31 + 29 = 60 and 1 January 1601 is day 366.
    const Dmy cases[] = {
        {1, 1, 1600, 0},        {2, 1, 1600, 1},       {1, 3, 1600, 60},       {1, 1, 1601, 366},
        {1, 1, 2000, 146097},   {29, 2, 2000, 146156}, {1, 3, 2000, 146157},   {1, 12, 2999, 511309},
        {31, 12, 1999, 146096}, {1, 1, 1970, 135140},  {31, 12, 3999, 876581},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DMYToDate(c.d, c.m, c.y), c.date) << c.d << "/" << c.m << "/" << c.y;
        int d, m, y;
        DateToDMY(c.date, d, m, y);
        // Packs the three parts into one number so that one comparison covers them all: 29/2/2000
        // becomes 29022000.
        EXPECT_EQ(d * 1000000 + m * 10000 + y, c.d * 1000000 + c.m * 10000 + c.y) << c.date;
    }
}

TEST(DayDates, EveryDayAgreesWithTheProlepticCalendar)
{
    // Qt counts Julian days from another start, so its number for 1 January 1600 is the fixed
    // offset between the two counts.
    const qint64 dayZero = QDate(1600, 1, 1).toJulianDay();
    const Date last = DMYToDate(31, 12, MaxDateYear);
    for (Date date = 0; date <= last; ++date) {
        int d, m, y;
        DateToDMY(date, d, m, y);
        const QDate q = QDate::fromJulianDay(dayZero + date);
        // ASSERT rather than EXPECT: a wrong rule would otherwise report a failure for nearly
        // every later day in the loop.
        ASSERT_EQ(QDate(y, m, d), q) << date;
        ASSERT_EQ(DMYToDate(d, m, y), date);
    }
    EXPECT_EQ(DateToQDate(146097), QDate(2000, 1, 1));
    EXPECT_EQ(QDateToDate(QDate(2999, 12, 1)), 511309);
    // Day 0 is 1 January 1600 to DMYToDate but "no date" here, so it gives an invalid QDate, and
    // an invalid QDate gives 0 back.
    EXPECT_FALSE(DateToQDate(0).isValid());
    EXPECT_EQ(QDateToDate(QDate()), 0);
}

TEST(DayDates, InvalidDaysAndYearsOutsideTheCalendar)
{
    // 1900 has no 29 February because it divides by 100 but not by 400; 2400 divides by 400 and
    // has one. Years before 1600 and from 4000 on are refused.
    const Dmy cases[] = {{29, 2, 2001, BadDate}, {29, 2, 1900, BadDate}, {31, 4, 2020, BadDate},
                         {0, 1, 2020, BadDate},  {1, 13, 2020, BadDate}, {31, 12, 1599, BadDate},
                         {1, 1, 4000, BadDate},  {29, 2, 2400, 292253}};
    for (const auto& c : cases)
        EXPECT_EQ(DMYToDate(c.d, c.m, c.y), c.date) << c.d << "/" << c.m << "/" << c.y;
    // DateToDMY has no return value to test; a date outside the calendar shows as year 0.
    int d, m, y;
    DateToDMY(-1, d, m, y);
    EXPECT_EQ(y, 0);
    DateToDMY(DMYToDate(31, 12, MaxDateYear) + 1, d, m, y);
    EXPECT_EQ(y, 0);
}

TEST(DayDates, DateTextsByPicture)
{
    struct Case
    {
        Date date;
        const char16_t* picture;
        const char* text;
    };
    // Characters of the picture that are not date parts, such as the underscores, are copied as
    // they stand. Zero and negative dates give an empty text.
    const Case cases[] = {
        {146097, u"dd/mm/yy", "01/01/00"},
        {DMYToDate(5, 3, 2024), u"dd/mm/yy", "05/03/24"},
        {DMYToDate(5, 3, 2024), u"dd nnn yyyy", "05 Mar 2024"},
        {DMYToDate(25, 12, 2009), u"_dd_nnn_yy", "_25_Dec_09"},
        {511309, u"dd/mm/yyyy", "01/12/2999"},
        {0, u"dd/mm/yy", ""},
        {-5, u"dd nnn yyyy", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatJulDate(c.date, c.picture), QString::fromLatin1(c.text)) << c.date;
        EXPECT_EQ(JulToStr(c.date, c.picture), QString::fromLatin1(c.text)) << c.date;
    }
}

TEST(DayDates, ReadingDatesByPicture)
{
    struct Case
    {
        const char* text;
        const char16_t* picture;
        Date date;
    };
    // Two-digit years turn at 70: 69 is read as 2069 and 70 as 1970. Empty text is 0, no date,
    // while text that does not match the picture, has something left over or names an impossible
    // day is BadDate. A missing leading zero is accepted.
    const Case cases[] = {
        {"01/01/2000", u"dd/mm/yyyy", 146097},
        {"01/12/2999", u"dd/mm/yyyy", 511309},
        {"1/1/2000", u"dd/mm/yyyy", 146097},
        {"01/01/00", u"dd/mm/yy", 146097},
        {"31/12/69", u"dd/mm/yy", DMYToDate(31, 12, 2069)},
        {"01/01/70", u"dd/mm/yy", DMYToDate(1, 1, 1970)},
        {"05 Mar 2024", u"dd nnn yyyy", DMYToDate(5, 3, 2024)},
        {"", u"dd/mm/yyyy", 0},
        {"31/02/2000", u"dd/mm/yyyy", BadDate},
        {"01-01-2000", u"dd/mm/yyyy", BadDate},
        {"ab/01/2000", u"dd/mm/yyyy", BadDate},
        {"01/01/2000x", u"dd/mm/yyyy", BadDate},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToJulDate(QString::fromLatin1(c.text), c.picture), c.date) << c.text;
}

TEST(DayDates, TodayComesFromTheProgramClock)
{
    // The clock has to be installed before JulToday is called, or the result would depend on the
    // day the test runs.
    FixedClock clock(QDate(2024, 2, 29));
    ServiceInstall<Clock> install(clock);
    EXPECT_EQ(JulToday(), DMYToDate(29, 2, 2024));
}

TEST(DayDates, MonthArithmetic)
{
    struct Case
    {
        int month, year, n;
        int wantMonth, wantYear;
    };
    // January 2011 less 13 months goes through December 2010 to December 2009, so a negative step
    // has to borrow more than one year.
    const Case cases[] = {
        {12, 2010, 1, 1, 2011}, {1, 2011, -13, 12, 2009}, {1, 2000, -1, 12, 1999}, {6, 2000, 0, 6, 2000},
        {3, 2000, 24, 3, 2002}, {11, 2000, 14, 1, 2002},  {1, 2000, -12, 1, 1999}, {12, 2000, -12, 12, 1999},
    };
    for (const auto& c : cases) {
        int m = c.month, y = c.year;
        IncMonthYear(m, y, c.n);
        EXPECT_EQ(m, c.wantMonth) << c.month << "/" << c.year << " + " << c.n;
        EXPECT_EQ(y, c.wantYear) << c.month << "/" << c.year << " + " << c.n;
        // IncMonthYear changed both in place, so they are set back before the same step is taken
        // through DecMonthYear with its sign turned.
        m = c.month, y = c.year;
        DecMonthYear(m, y, -c.n);
        EXPECT_EQ(m * 10000 + y, c.wantMonth * 10000 + c.wantYear);
    }
    int m = 1, y = 2011;
    DecMonthYear(m, y, 13);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(y, 2009);

    const int bad[][2] = {{0, 2000}, {13, 2000}, {5, 0}};
    for (const auto& b : bad) {
        int bm = b[0], by = b[1];
        // A try block instead of EXPECT_THROW, because the start of the message is checked too.
        // The failure line is reached only when nothing was raised.
        try {
            IncMonthYear(bm, by, 1);
            ADD_FAILURE() << "no assertion for " << b[0] << "/" << b[1];
        } catch (const EAssertionFailed& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Assertion failure"))) << e.what();
        }
    }
}

TEST(DayDates, LastDayOfPreviousMonth)
{
    const Dmy cases[] = {
        {15, 3, 2024, DMYToDate(29, 2, 2024)}, {1, 3, 2023, DMYToDate(28, 2, 2023)},
        {31, 3, 1900, DMYToDate(28, 2, 1900)}, {1, 1, 2000, DMYToDate(31, 12, 1999)},
        {31, 5, 2024, DMYToDate(30, 4, 2024)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastDayOfPrevMonth(DMYToDate(c.d, c.m, c.y)), c.date) << c.d << "/" << c.m << "/" << c.y;
    // There is no month before day 0, so it and negative dates all give -1.
    EXPECT_EQ(LastDayOfPrevMonth(0), -1);
    EXPECT_EQ(LastDayOfPrevMonth(-3), -1);
}

TEST(DayDates, MonthsBetweenIgnoresDaysAndOrder)
{
    struct Case
    {
        Date a, b;
        int months;
    };
    // Only month and year count: 31 January to 1 February is 1, though one day apart, and 1 to 29
    // February is 0. December 2023 to January 2025 is 2 * 12 + 1 - 12 = 13, the same in either
    // order.
    const Case cases[] = {
        {DMYToDate(31, 1, 2024), DMYToDate(1, 2, 2024), 1},
        {DMYToDate(1, 2, 2024), DMYToDate(31, 1, 2024), 1},
        {DMYToDate(1, 2, 2024), DMYToDate(29, 2, 2024), 0},
        {DMYToDate(15, 12, 2023), DMYToDate(1, 1, 2025), 13},
        {DMYToDate(1, 1, 2025), DMYToDate(15, 12, 2023), 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonthsBetween(c.a, c.b), c.months) << c.a << " " << c.b;
}
