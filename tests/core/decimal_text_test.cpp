/*
 * Tests the exact path between typed decimals and scaled integers, which avoids floating point:
 * parsing text to an integer at a given number of decimals, writing it back, and limiting how many
 * digits may be typed. Bad input and overflow come back from the parser as no value, and
 * ScaledDecimalOrZero turns that into 0.
 */
#include "core/decimal_text.h"

#include <gtest/gtest.h>

using namespace qm;

TEST(DecimalText, TypedNumbersBecomeExactScaledIntegers)
{
    struct Case
    {
        const char* text;
        int scale;
        std::optional<qint64> value;
    };
    // The scale is the number of decimals kept, so "12.5" at 3 is 12500. Empty text counts as 0,
    // but a lone sign or point is no number. Thousands separators and exponents are refused.
    const Case cases[] = {
        {"1.2345", 4, 12345},
        {"12.5", 3, 12500},
        {"0.99", 2, 99},
        {"9999999.99", 2, 999999999},
        {"9999999999", 4, 99999999990000},
        {" 3 ", 4, 30000},
        {"", 2, 0},
        {"-2", 4, -20000},
        {"+.5", 1, 5},
        {"1.", 2, 100},
        {"1.23456", 4, 12346}, // an extra decimal is rounded, halves away from zero
        {"-1.23455", 4, -12346},
        {"0.004", 2, 0},
        {"abc", 2, std::nullopt},
        {"-", 2, std::nullopt},
        {".", 2, std::nullopt},
        {"1.2.3", 2, std::nullopt},
        {"1e5", 2, std::nullopt},
        {"1,000", 2, std::nullopt},
        {"92233720368547758.08", 2, std::nullopt}, // one cent beyond 64 bits
        {"99999999999999999999999", 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseScaledDecimal(QString::fromLatin1(c.text), c.scale), c.value) << c.text;
    EXPECT_EQ(ScaledDecimalOrZero(u"abc", 4), 0);
}

TEST(DecimalText, ScaledValuesAsFixedText)
{
    // The second argument is the decimals held and the third the decimals shown: 15 held at 2 is
    // 0.15, shown at 1 as 0.2. A negative that rounds to zero loses its minus. The smallest qint64
    // is included because its positive counterpart does not fit the type.
    EXPECT_EQ(ScaledDecimalText(12345, 4, 4), "1.2345");
    EXPECT_EQ(ScaledDecimalText(-5, 2, 2), "-0.05");
    EXPECT_EQ(ScaledDecimalText(12500, 3, 3), "12.500");
    EXPECT_EQ(ScaledDecimalText(282, 2, 2), "2.82");
    EXPECT_EQ(ScaledDecimalText(0, 2, 2), "0.00");
    EXPECT_EQ(ScaledDecimalText(15, 2, 1), "0.2");
    EXPECT_EQ(ScaledDecimalText(-15, 2, 1), "-0.2");
    EXPECT_EQ(ScaledDecimalText(-4, 2, 1), "0.0");
    EXPECT_EQ(ScaledDecimalText(std::numeric_limits<qint64>::min(), 2, 2), "-92233720368547758.08");
}

TEST(DecimalText, DigitLimitCountsDigitsOnly)
{
    // Both sides of the point are limited separately: "1.005" fails on its three decimals, not on
    // its whole part.
    const struct
    {
        const char* text;
        int whole, decimals;
        bool fits;
    } cases[] = {
        {"9,999,999,999.99", 10, 2, true}, // separators take no room
        {"9999999999.99", 10, 2, true},
        {"-9,999,999,999.99", 10, 2, true},
        {"99,999,999,999", 10, 2, false},
        {"1.005", 10, 2, false},
        {"9,999,999,999.9999", 10, 4, true},
        {"1.00001", 10, 4, false},
        {"100.5", 7, 3, true},
        {"", 10, 2, true},
        {"12345", 3, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitsDigitLimit(QString::fromLatin1(c.text), c.whole, c.decimals), c.fits) << c.text;
    EXPECT_EQ(DigitLimitHint(10, 2),
              QStringLiteral("This value has room for at most 10 digits before the decimal point and 2 after it"));
    EXPECT_EQ(DigitLimitHint(3, 0), QStringLiteral("This value has room for at most 3 digits"));
}
