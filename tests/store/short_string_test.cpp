#include "store/short_string.h"

#include <gtest/gtest.h>

using namespace qm;

TEST(ShortString, KeepsBytesUpToItsCapacity)
{
    ShortString<5> s;
    EXPECT_TRUE(s.isEmpty());
    s.assign("abcdefgh");
    EXPECT_EQ(s.bytes(), QByteArray("abcde"));
    EXPECT_EQ(s.length(), 5);
    s.assign("xy");
    EXPECT_EQ(s.bytes(), QByteArray("xy"));
    EXPECT_EQ(std::string(s.data(), 5), std::string("xy\0\0\0", 5)); // no stale bytes behind the text
    s.clear();
    EXPECT_TRUE(s.isEmpty());

    ShortString<255> full(QByteArray(300, 'q'));
    EXPECT_EQ(full.length(), 255);
}

TEST(ShortString, TextGoesThroughTheCodePage)
{
    ShortString<10> s;
    s.setText(QString::fromUtf8("Café €5 漢字"));
    EXPECT_EQ(s.bytes(), QByteArray("Caf\xE9 \x80"
                                    "5 ??"));
    EXPECT_EQ(s.text(), QString::fromUtf8("Café €5 ??"));

    const ShortString<4> a(QByteArray("ab")), b(QByteArray("abc")), c(QByteArray("ab"));
    EXPECT_EQ(CompareShortStr(a, b), -1);
    EXPECT_EQ(CompareShortStr(b, a), 1);
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(a == b);
}
