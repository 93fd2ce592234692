/*
 * Pins down the small text helpers through tables of input and expected output: joining names,
 * escaping, stripping, digit checks, progress figures and business numbers. Most cases sit on an
 * edge, such as empty or blank input, a tie in rounding or a near miss, so a changed row means a
 * changed rule. The tests share only the UTF-8 conversion helper and keep no state between them.
 */
#include "core/text_helpers.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {
QString u8(const char* s)
{
    return QString::fromUtf8(s);
}
} // namespace

TEST(TextHelpers, Joins)
{
    struct Case
    {
        const char *a, *b, *join, *surnameFirst;
    };
    // Both parts are trimmed before joining. The surname form is not symmetric: a missing first
    // name leaves "Smith, " with its comma, while a missing surname gives the first name alone.
    const Case cases[] = {
        {"John", "Smith", "John Smith", "Smith, John"},
        {"  John ", " Smith  ", "John Smith", "Smith, John"},
        {"", "Smith", "Smith", "Smith, "},
        {"John", "", "John", "John"},
        {" ", "  ", "", ""},
        {"\tA", "B\n", "A B", "B, A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinWithSpace(u8(c.a), u8(c.b)), u8(c.join)) << c.a << "|" << c.b;
        EXPECT_EQ(SurnameFirstName(u8(c.a), u8(c.b)), u8(c.surnameFirst)) << c.a << "|" << c.b;
    }

    // The separator appears only when both sides have text.
    EXPECT_EQ(AppendWithSeparator("a", ", ", "b"), QStringLiteral("a, b"));
    EXPECT_EQ(AppendWithSeparator("", ", ", "b"), QStringLiteral("b"));
    EXPECT_EQ(AppendWithSeparator("a", ", ", ""), QStringLiteral("a"));
    EXPECT_EQ(ParenthesizeIf("12.00", true), QStringLiteral("(12.00)"));
    EXPECT_EQ(ParenthesizeIf("12.00", false), QStringLiteral("12.00"));
}

TEST(TextHelpers, EscapesAndStrips)
{
    // Each ampersand is doubled on its own, so an existing pair becomes four.
    EXPECT_EQ(DoubleAmpersands("Smith & Jones && Co"), QStringLiteral("Smith && Jones &&&& Co"));

    // The (c) and (r) marks match in either case, and a bare ampersand stays as it is.
    const std::pair<const char*, const char*> html[] = {
        {"Acme (c) <b>x</b> (R)", "Acme &copy; &lt;b&gt;x&lt;/b&gt; &reg;"},
        {"(C)(r)&", "&copy;&reg;&"},
        {"", ""},
    };
    for (const auto& [in, out] : html) {
        QString text = u8(in);
        EscapeHTMLSymbols(text);
        EXPECT_EQ(text, u8(out)) << in;
    }

    // Decimals go only when they are all zeros and the text has a single point; "12.500" keeps its
    // trailing zeros.
    const std::pair<const char*, const char*> strips[] = {
        {"10.000", "10"}, {"10.0001", "10.0001"}, {"1.000.000", "1.000.000"}, {"12.500", "12.500"}, {"", ""},
    };
    for (const auto& [in, out] : strips)
        EXPECT_EQ(StripZeroDecimals(u8(in)), u8(out)) << in;

    // The set is the literal characters of the string, so the space in "$, €" is removed too.
    EXPECT_EQ(RemoveCharSet(u8("$1,234.50 €"), MakeCharSet(u8("$, €"))), QStringLiteral("1234.50"));
    EXPECT_EQ(RemoveCharSet(u8("a?b漢"), MakeCharSet(u8("?"))), u8("ab漢"));
}

TEST(TextHelpers, DigitsAndProgress)
{
    EXPECT_TRUE(IsAllDigits(u"0123456789"));
    EXPECT_FALSE(IsAllDigits(u""));
    EXPECT_FALSE(IsAllDigits(u"12 3"));
    EXPECT_FALSE(IsAllDigits(u"١٢")); // digits of another script are not digits here

    // Rows are zero-based step, total and percent: step 0 of 4 gives 1/4, or 25. Ties go to the
    // even number, so 12.5 becomes 12 and 37.5 becomes 38. A total of zero or less counts as
    // finished.
    const int progress[][3] = {{0, 0, 100}, {5, -1, 100}, {0, 4, 25}, {3, 4, 100}, {0, 8, 12},
                               {2, 8, 38},  {0, 3, 33},   {1, 3, 67}, {0, 200, 0}, {2, 200, 2}};
    for (const auto& p : progress)
        EXPECT_EQ(ProgressPercent(p[0], p[1]), p[2]) << p[0] << " of " << p[1];
}

TEST(TextHelpers, AustralianBusinessNumbers)
{
    // The first digit less one and the other digits are weighted, and the sum must divide by 89:
    // 51824753556 gives 534, or 6 times 89. A last digit of 7 gives 553 and fails. Spaces are
    // skipped, but dashes are not.
    const std::pair<const char*, bool> cases[] = {
        {"51824753556", true},  {"51 824 753 556", true},  {"53 004 085 616", true}, {"51824753557", false},
        {"61824753556", false}, {"5182475355", false},     {"518247535560", false},  {"", false},
        {"5182475355A", false}, {"51-824-753-556", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(IsValidABN(u8(text)), valid) << text;
}
