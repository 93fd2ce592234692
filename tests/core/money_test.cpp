/*
 * Holds the money arithmetic and its texts to exact results: amounts are whole cents, rates and
 * discounts thousandths of a per cent, quantities ten-thousandths. The calculations round in two
 * steps, first to a ten-thousandth of a cent with ties to even, then to the cent with halves away
 * from zero, and many cases exist only to tell this from rounding once. Results beyond 64 bits are
 * refused. The later tests cover the pictures that amounts, rates and numbers are printed through,
 * and the short texts for percentages, quantities, reference numbers and invoice status.
 */
#include "core/money.h"
#include "core/exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace qm;

TEST(Money, RoundFourDecimalsTakesHalvesAwayFromZero)
{
    // The input counts ten-thousandths, so 125000 is 12.5 and gives 13, while 124999 gives 12. The
    // last case is the largest qint64: adding half a unit before dividing would overflow there.
    const qint64 cases[][2] = {
        {125000, 13},
        {-125000, -13},
        {124999, 12},
        {-124999, -12},
        {5000, 1},
        {-5000, -1},
        {4999, 0},
        {-4999, 0},
        {25000, 3},
        {-25000, -3},
        {0, 0},
        {10000, 1},
        {Q_INT64_C(9223372036854775807), Q_INT64_C(922337203685478)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundFourDecimals(c[0]), c[1]) << c[0];
}

TEST(Money, MulDivRoundIsExact)
{
    struct Case
    {
        // want is x * y / d in ten-thousandths: 1 * 2 / 3 is 0.6667 and is wanted as 6667. With d
        // at 1000000000, 10000 * 10000 gives 0.1, wanted as 1000.
        qint64 x, y, d, want;
    };
    const Case cases[] = {
        {10000, 10000, 1000000000, 1000},
        {10000, 5, 1000000000, 1},   // 0.5 cent
        {10000, -5, 1000000000, -1}, // -0.5 cent
        {10000, 4, 1000000000, 0},
        // 0.49995 cent: to a ten-thousandth first (0.5000, the tie goes to
        // even) and then to the cent, halves away from zero.
        {5, 9999, 1000000000, 1},
        {-5, 9999, 1000000000, -1},
        {15, 9999, 1000000000, 1},  // 1.49985: 1.4998, then 1
        {7, 49999, 1000000000, 3},  // 3.49993: 3.4999, then 3
        {1, 45, 1000000000, 0},     // 0.00045: 0.0004 (tie to even), 0 cents
        {1, 1, -10000, -1},
        {1, 2, 3, 6667},
        // Large values go through 128-bit intermediates.
        {Q_INT64_C(3000000000000), 20000, 1000000000, Q_INT64_C(600000000000)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDivRound(c.x, c.y, c.d), c.want) << c.x << "*" << c.y << "/" << c.d;
}

TEST(Money, TaxInclusiveAndExclusive)
{
    struct Case
    {
        bool inclusive;
        Money amount;
        qint64 rate;
        Money tax;
    };
    // A rate of 10000 is 10 %. Tax inside an amount is amount * rate / (100000 + rate), so 11000
    // holds 11000 * 10000 / 110000 = 1000. Tax on top is amount * rate / 100000, so 10000 bears
    // 1000. The same 899 therefore gives 82 (81.7) inside and 90 (89.9) on top.
    const Case cases[] = {
        {true, 11000, 10000, 1000},  {false, 10000, 10000, 1000}, {true, 11500, 15000, 1500},
        {false, 10000, 12500, 1250}, {true, 0, 10000, 0},         {false, 10000, 0, 0},
        {true, 5, 100000, 3},        {true, -5, 100000, -3}, // 2.5 either sign
        {false, 25, 10000, 3},       {false, -25, 10000, -3},     {false, 15, 10000, 2},
        {true, 899, 10000, 82},      {false, 899, 10000, 90},     {true, -11000, 10000, -1000},
        {false, 14, 10000, 1},       {false, 4, 10000, 0},
        // To a ten-thousandth of a cent first (halves to even), then to the
        // cent: 5 cents at 9.999 % is 0.49995 cent (0.5000, then 1); 605.00
        // gross at 9.999 % holds 5499.499999... cents (5499.5000, then
        // 5500), 91.96 at 12.345 % holds 1010.49997... (1011). Rounded once
        // each would be a cent less.
        {false, 5, 9999, 1},         {false, -5, 9999, -1},
        {true, 60500, 9999, 5500},   {true, -60500, 9999, -5500},
        {true, 9196, 12345, 1011},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so a call that left the tax unwritten would show
        // even where the tax is 0.
        Money tax = 77;
        CalcTaxAmount(c.inclusive, tax, c.amount, c.rate);
        EXPECT_EQ(tax, c.tax) << c.inclusive << " " << c.amount << " @ " << c.rate;
        // The form that returns the tax has to agree with the one that writes it through a
        // reference.
        EXPECT_EQ(CalcTaxAmount(c.inclusive, c.amount, c.rate), c.tax);
    }
}

// A tax or a sum too large for 64 bits is refused with the amount message
// rather than wrapped into a wrong figure of the other sign.
TEST(Money, TaxesAndSumsBeyondTheRangeAreRefused)
{
    constexpr qint64 big = std::numeric_limits<qint64>::max();
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    const std::function<qint64()> refused[] = {
        [] { return CalcTaxAmount(true, big, big); },
        [] { return CalcTaxAmount(true, least, big); },
        [] { return CalcTaxAmount(false, big, big); },
        [] { return AddMoney(big, 1); },
        [] { return AddMoney(least, -1); },
    };
    // A result that comes back is printed in the failure, which shows the wrapped figure. The
    // message is compared as well, so an exception raised for some other reason does not count as
    // a refusal.
    for (const auto& f : refused) {
        try {
            const qint64 got = f();
            ADD_FAILURE() << "gave " << got;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Amount out of range"));
        }
    }
    // Sums that land on the limit or move away from it must still work. So must the tax below:
    // 110000000000000000 * 10000 is far beyond 64 bits although the result fits, so the product
    // needs a wider type than the answer.
    EXPECT_EQ(AddMoney(big - 1, 1), big);
    EXPECT_EQ(AddMoney(least, 5), least + 5);
    // The largest amount still works out at an ordinary rate.
    EXPECT_EQ(CalcTaxAmount(true, 110000000000000000, 10000), 10000000000000000);
}

TEST(Money, LineAmountsWithDiscounts)
{
    struct Case
    {
        bool inclusive;
        Money price;
        qint64 quantity; // ten-thousandths
        qint64 discount; // thousandths of a per cent
        qint64 rate;
        Money amount, tax;
    };
    // 3.33 x 3 is 999 cents, and less 10 % it is 899.1, so the amount is 899. At 10 % the tax is
    // 90 on top of that or 82 within it. Negative prices mirror positive ones, so a credit cancels
    // its sale to the cent.
    const Case cases[] = {
        {false, 333, 30000, 10000, 10000, 899, 90}, // 899.1
        {true, 333, 30000, 10000, 10000, 899, 82},
        {false, 1999, 25000, 0, 0, 4998, 0}, // 4997.5
        {false, -1999, 25000, 0, 0, -4998, 0},
        {false, 1000, 15000, 12500, 0, 1313, 0}, // 1312.5
        {false, -1000, 15000, 12500, 0, -1313, 0},
        {false, 100, 10000, 100000, 10000, 0, 0},    // 100 % off
        {false, 1, 1, 0, 0, 0, 0},                   // a ten-thousandth of a cent
        {false, 1, 5000, 0, 0, 1, 0},                // half a cent
        {false, 250, 10000, -10000, 10000, 275, 28}, // a negative discount adds
        {true, 12345, 20000, 0, 15000, 24690, 3220},
        // 0.333 x 55.88 less 0.5 % is 1851.49998 cents: 1851.5000 to a
        // ten-thousandth, then 1852 (rounded once it would be 1851).
        {false, 5588, 3330, 500, 0, 1852, 0},
        {false, -5588, 3330, 500, 0, -1852, 0},
        // 1 x 99.99 less 0.005 %: 9998.50005 cents, 9998.5000 (tie to even),
        // then 9999.
        {false, 9999, 10000, 5, 0, 9999, 0},
        // 0.0003 x 1.00 less 50 %: 0.015 cents, no tie; stays 0.
        {false, 100, 3, 50000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Both start at -1, which no case expects, so an output that was not written fails even
        // where 0 is wanted.
        Money amount = -1, tax = -1;
        CalcLineAmount(c.inclusive, amount, tax, c.price, c.quantity, c.discount, c.rate);
        EXPECT_EQ(amount, c.amount) << c.price << " x " << c.quantity << " less " << c.discount;
        EXPECT_EQ(tax, c.tax) << c.price << " x " << c.quantity << " less " << c.discount;
    }
}

TEST(Money, TypedFloatsBecomeCents)
{
    struct Case
    {
        double value;
        qint64 unit;
        qint64 want;
    };
    // The unit is the number of parts in one whole: 100 for cents, 1000 or 10000 for finer scales.
    // 0.125 at 100 is 12.5 and becomes 13.
    const Case cases[] = {
        {1.005, 100, 101}, // 100.49999... as a double; the ten-thousandth step cleans it
        {-1.005, 100, -101}, {12.34, 100, 1234},  {0.125, 100, 13},
        {2.5, 10000, 25000}, {15.0, 1000, 15000}, {0.0, 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToScaled(c.value, c.unit), c.want) << c.value;
}

TEST(Money, SmallHelpers)
{
    EXPECT_DOUBLE_EQ(MoneyToFloat(12345), 123.45);
    // Zero counts as not negative; only amounts below it fail.
    EXPECT_TRUE(MoneyNotNegative(0));
    EXPECT_FALSE(MoneyNotNegative(-1));
}

TEST(Picture, Formatter)
{
    struct Case
    {
        const char16_t* mask;
        char16_t currency;
        double value;
        const char* text;
    };
    // The number is set to the right of its field. Unused places are blank for #, stars for * and
    // zeros for @, and a separator with no digit before it is filled too: 12.5 in seven places
    // before the point is five stars and 12. Blanks at the start of the result are dropped, but
    // those after leading text stay. A currency of a space means none. A plus in the mask shows
    // either sign, a trailing minus only a negative one.
    const Case cases[] = {
        {u"###,###,###,###.##", u'$', 12345.67, "$12,345.67"},
        {u"###,###,###,###.##", u'$', -12345.67, "-$12,345.67"},
        {u"###,###,###,###.##", u' ', 0.0, "0.00"},
        {u"***,***.##", u' ', 12.5, "*****12.50"},
        {u"@@@@@.##", u'$', 42.0, "00042.00"}, // zero fill drops the currency
        {u"Total: ###", u' ', 7.0, "Total:   7"},
        {u"###.## AUD", u'$', 1.5, "1.50 AUD"}, // the field ends before the text
        {u"###.##", u' ', -1.0, "-1.00"},
        {u"###.##", u' ', -100.0, "***.**"}, // no room for the minus
        {u"+###", u' ', 42.0, "+ 42"},
        {u"+###", u' ', -42.0, "- 42"},
        {u"###-", u' ', -42.0, "42-"},
        {u"###-", u' ', 42.0, "42"},
        {u"abc", u'$', 1.0, "abc"},
        {u"", u'$', 1.0, ""},
    };
    // Infinity and NaN have no digits to show, so they are starred like a number that is too wide.
    EXPECT_EQ(FormatPicture(u"###.##", u' ', std::numeric_limits<double>::infinity()),
              QStringLiteral("***.**"));
    EXPECT_EQ(FormatPicture(u"###.##", u' ', std::numeric_limits<double>::quiet_NaN()),
              QStringLiteral("***.**"));
    for (const auto& c : cases)
        EXPECT_EQ(FormatPicture(c.mask, QChar(c.currency), c.value), QString::fromLatin1(c.text))
            << QString::fromUtf16(c.mask).toStdString() << " " << c.value;
}

TEST(Picture, MoneyRatesAndNumbers)
{
    const QChar pound(0x00A3);
    EXPECT_EQ(MoneyToPicture(MoneyMask, u'$', 1234567), QStringLiteral("$12,345.67"));
    EXPECT_EQ(MoneyToPicture(MoneyMask, u'$', -1234567), QStringLiteral("-$12,345.67"));
    EXPECT_EQ(MoneyToPicture(MoneyMask, pound, 5), QString(pound) + QStringLiteral("0.05"));
    EXPECT_EQ(MoneyToPicture(MoneyMask, u' ', -5), QStringLiteral("-0.05"));
    // Every amount shows in full with its sign and minus, up to the largest
    // amount Money holds.
    const struct
    {
        // Amounts in cents at the points where another digit or separator is needed. The negative
        // end stops at the minimum plus one, whose positive counterpart is the largest qint64; the
        // minimum itself has none.
        qint64 amount;
        const char* text;
    } full[] = {
        {Q_INT64_C(10000000000000), "$100,000,000,000.00"},
        {Q_INT64_C(-10000000000000), "-$100,000,000,000.00"},
        {Q_INT64_C(99999999999999), "$999,999,999,999.99"},
        {Q_INT64_C(-99999999999999), "-$999,999,999,999.99"},
        {Q_INT64_C(100000000000000), "$1,000,000,000,000.00"},
        {std::numeric_limits<qint64>::max(), "$92,233,720,368,547,758.07"},
        {std::numeric_limits<qint64>::min() + 1, "-$92,233,720,368,547,758.07"},
    };
    for (const auto& c : full)
        EXPECT_EQ(MoneyToPicture(MoneyMask, u'$', c.amount), QLatin1String(c.text)) << c.amount;
    EXPECT_EQ(MoneyToPicture(MoneyMask, u' ', Q_INT64_C(99999999999999)), QStringLiteral("999,999,999,999.99"));
    // A number too wide for its picture is stars, never cut: the currency sign
    // needs a place of its own.
    EXPECT_EQ(MoneyToPicture(u"###,###,###,###.##", u'$', Q_INT64_C(99999999999999)),
              QStringLiteral("***,***,***,***.**"));
    // A mask without a point: whole units, halves away from zero.
    EXPECT_EQ(MoneyToPicture(u"#####", u'$', 12350), QStringLiteral("$124"));
    // 123.49 rounds down to 123 where 123.50 above rounds up to 124; the sign plays no part in the
    // rounding.
    EXPECT_EQ(MoneyToPicture(u"#####", u'$', -12349), QStringLiteral("-$123"));
    QString result;
    // The forms with an output argument replace what it held. The same string is passed on to the
    // rate and number calls below with its old text still in it.
    MoneyToPicture(MoneyMask, u'$', result, 100);
    EXPECT_EQ(result, QStringLiteral("$1.00"));

    // Rates are thousandths of a per cent, so 12500 is 12.5. A picture with fewer decimals rounds
    // halves away from zero: 12345 shows as 12.35 at two places, and 12500 as 13 at none.
    EXPECT_EQ(RateToPicture(u"###.##", 12500), QStringLiteral("12.50"));
    EXPECT_EQ(RateToPicture(u"###.###", 12345), QStringLiteral("12.345"));
    // 100 needs three places before the point and the picture has two, so it becomes stars and not
    // a misleading 00.00.
    EXPECT_EQ(RateToPicture(u"##.##", 100000), QStringLiteral("**.**"));
    EXPECT_EQ(RateToPicture(u"###.##", 12345), QStringLiteral("12.35"));
    EXPECT_EQ(RateToPicture(u"###", 12500), QStringLiteral("13"));
    RateToPicture(u"###.##", result, 0);
    EXPECT_EQ(result, QStringLiteral("0.00"));

    EXPECT_EQ(NumberToPicture(u"#########", 123), QStringLiteral("123"));
    // Ten digits do not fit nine places, while 999999999 in the next line just fills them.
    EXPECT_EQ(NumberToPicture(u"#########", 1234567890), QStringLiteral("*********"));
    EXPECT_EQ(NumberToPicture(u"#########", 999999999), QStringLiteral("999999999"));
    EXPECT_EQ(NumberToPicture(u"#########", -12), QStringLiteral("-12"));
    EXPECT_EQ(NumberToPicture(u"@@@@@", 42), QStringLiteral("00042"));
    NumberToPicture(u"#########", result, 7);
    EXPECT_EQ(result, QStringLiteral("7"));
}

TEST(ValueTexts, AReferenceNumberIsItsPicture)
{
    // The values sit on both sides of the nine-place limit: 999999999 fits, 1000000000 does not,
    // and -999999999 has no place left for its minus. RefNoText must give the picture's stars in
    // those cases too. Zero is the exception and is checked separately, because it reads as
    // "Draft".
    for (qint64 number : {qint64(1), qint64(9), qint64(10), qint64(12345), qint64(99999999), qint64(999999999),
                          qint64(1000000000), qint64(-1), qint64(-999999999), qint64(-1000000000)})
        EXPECT_EQ(RefNoText(number), NumberToPicture(u"#########", number)) << number;
    EXPECT_EQ(RefNoText(0), QStringLiteral("Draft"));
}

TEST(ValueTexts, PercentQuantityReferenceAndStatus)
{
    // Thousandths of a per cent with trailing zeros dropped: 12500 / 1000 is 12.5, and 15000 shows
    // no point at all.
    const std::pair<qint64, const char*> percents[] = {
        {15000, "15%"}, {12500, "12.5%"}, {0, "0%"}, {100000, "100%"}, {1, "0.001%"}, {-2500, "-2.5%"},
    };
    for (const auto& [value, text] : percents)
        EXPECT_EQ(PercentText(value), QString::fromLatin1(text)) << value;

    // Quantities count ten-thousandths, so 12345 is 1.2345 and 5000 is 0.5, again without trailing
    // zeros.
    const std::pair<qint64, const char*> quantities[] = {
        {10000, "1"}, {12345, "1.2345"}, {0, "0"}, {5000, "0.5"}, {100000, "10"}, {-15000, "-1.5"},
    };
    for (const auto& [value, text] : quantities)
        EXPECT_EQ(QuantityText(value), QString::fromLatin1(text)) << value;

    EXPECT_EQ(RefNoText(0), QStringLiteral("Draft"));
    EXPECT_EQ(RefNoText(42), QStringLiteral("42"));
    EXPECT_EQ(RefNoText(1234567890), QStringLiteral("*********"));

    // InvoiceStatusText is a template over the header type, so a small struct with these fields
    // can stand for a full invoice.
    struct Header
    {
        qint32 Reference_No;
        qint32 DateVoided;
        Money Balance;
    };
    // The order of the tests matters: no reference number means "Draft" even with a void date, and
    // a void date wins over the balance. After that a balance other than zero, owed or in credit,
    // is "Finalized", and exactly zero is "Paid".
    const std::pair<Header, const char*> statuses[] = {
        {{0, 0, 500}, "Draft"},      {{0, 146097, 0}, "Draft"},  {{12, 146097, 500}, "VOID"},
        {{12, 0, 500}, "Finalized"}, {{12, 0, -1}, "Finalized"}, {{12, 0, 0}, "Paid"},
    };
    for (const auto& [header, text] : statuses)
        EXPECT_EQ(InvoiceStatusText(&header), QString::fromLatin1(text)) << text;
    // The header type can't be deduced from nullptr, so it is named here. No header gives an empty
    // text.
    EXPECT_EQ(InvoiceStatusText<Header>(nullptr), QString());
}
