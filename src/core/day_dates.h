#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace qm {

// A date as a day number: day 0 is 1 January 1600, so day 146097 is 1 January
// 2000. Zero or below means "no date" wherever a date becomes text.
using Date = qint32;

// What StrToJulDate gives for a text that is not a date by its picture.
constexpr Date BadDate = -1;

// Day 0 and the last day the calendar routines handle.
constexpr int MinDateYear = 1600;
constexpr int MaxDateYear = 3999;

// Two-digit years are read in the hundred years that begin with this one.
constexpr int CenturyWindowStart = 1970;

bool IsLeapYear(int year);
int DaysInMonth(int month, int year);
bool ValidDate(int day, int month, int year);

// Day, month and year to a day number; BadDate when they name no valid day in
// the years MinDateYear..MaxDateYear.
Date DMYToDate(int day, int month, int year);
// The reverse; a date outside the handled years gives 0, 0, 0.
void DateToDMY(Date date, int& day, int& month, int& year);

QDate DateToQDate(Date date);        // invalid QDate for dates <= 0
Date QDateToDate(const QDate& date); // 0 for an invalid QDate

// Date texts by picture: "d" day, "m" month, "y" year digits, "n" month name
// letters (English, "nnn" = "Jan"); runs of one letter give the width, with
// leading zeros. Any other character is copied. The texts never depend on the
// process or Qt locale.
QString FormatJulDate(Date date, QStringView picture);
QString JulToStr(Date date, QStringView picture);
Date StrToJulDate(QStringView text, QStringView picture);

// Today (from the program's clock) as a day number.
Date JulToday();

// Month arithmetic on a month and year pair. Both raise an assertion failure
// when the month is outside 1..12 or the year below 1 on entry.
void IncMonthYear(int& month, int& year, int n);
void DecMonthYear(int& month, int& year, int n);

Date LastDayOfPrevMonth(Date date);
int MonthsBetween(Date a, Date b);

} // namespace qm
