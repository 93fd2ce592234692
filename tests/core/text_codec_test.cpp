/*
 * Checks the Windows-1252 conversions and the three-way compare helpers against fixed tables of
 * expected values. The two groups meet in the string comparisons, where each pair is compared as
 * raw bytes and again after decoding to text, and both must give the same sign. No state is
 * shared, so the tests can run in any order.
 */
#include "core/compare.h"
#include "core/text_codec.h"

#include <gtest/gtest.h>

using namespace qm;

TEST(TextCodec, EveryByteSurvivesARoundTrip)
{
    // Goes through all 256 byte values; the size check shows that each byte becomes exactly one
    // UTF-16 unit.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString text = FromWin1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToWin1252(text), all);
}

TEST(TextCodec, CharactersOfTheCodePage)
{
    // 0x81 has no printable character in the code page and maps to the control character of the
    // same number, which keeps the round trip lossless.
    const std::pair<uchar, char16_t> cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x8A, 0x0160}, {0x92, 0x2019}, {0x96, 0x2013},
        {0x9F, 0x0178}, {0xA3, 0x00A3}, {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x81, 0x0081},
    };
    for (const auto& [byte, ch] : cases) {
        EXPECT_EQ(Win1252ToUnicode(byte), ch) << int(byte);
        EXPECT_EQ(uchar(UnicodeToWin1252(ch)), byte) << int(byte);
    }
    // Outside the code page: one "?" per character, also beyond the basic plane.
    EXPECT_EQ(ToWin1252(QString::fromUtf8("a漢b😀c\u0080")), QByteArray("a?b?c?"));
    // The literal is split because "\x805" would be read as one longer hex escape.
    EXPECT_EQ(FromWin1252(QByteArray("caf\xE9 \x80"
                                     "5")),
              QString::fromUtf8("café €5"));
}

TEST(Compare, ThreeWayHelpers)
{
    struct Case
    {
        QByteArray a, b;
        int want;
    };
    // Bytes compare unsigned and case counts: 0xE9 (233) follows "z" (122), and "B" (66) precedes
    // "a" (97).
    const Case cases[] = {
        {"", "a", -1},  {"a", "", 1},     {"abc", "abd", -1},  {"ab", "abc", -1}, {"abc", "ab", 1},
        {"B", "a", -1}, {"\xE9", "z", 1}, {"same", "same", 0}, {"", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareShortStr(c.a, c.b), c.want) << c.a.constData() << " vs " << c.b.constData();
        EXPECT_EQ(CompareStr(c.a, c.b), c.want);
        EXPECT_EQ(CompareStr(FromWin1252(c.a), FromWin1252(c.b)), c.want);
    }
    // Screen texts order by their data-file bytes: the euro sign (0x80) sorts before "é" (0xE9).
    EXPECT_EQ(CompareStr(QString::fromUtf8("€"), QString::fromUtf8("é")), -1);

    EXPECT_EQ(CompareInt(-5, 3), -1);
    EXPECT_EQ(CompareInt(3, -5), 1);
    EXPECT_EQ(CompareInt(7, 7), 0);
    EXPECT_EQ(CompareByte(200, 100), 1);
    EXPECT_EQ(CompareSingle(1.5f, 2.5f), -1);
    // The top bit is masked off first: 0x81 becomes 1, which is below 2, and 0x85 becomes 5.
    EXPECT_EQ(CompareLow7Bits(0x81, 0x02), -1);
    EXPECT_EQ(CompareLow7Bits(0x85, 0x05), 0);
}
