/*
 * Checks a text field of fixed capacity: what is cut at the capacity, how text passes through a
 * one-byte code page, how fields compare, and that copies, moves and assignments from a field's
 * own text keep the right bytes. The last test repeats its steps for lengths on both sides of 15
 * bytes, where the storage changes. The tests share no state, so their order does not matter.
 */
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
    // The literal is split because a hex escape takes every hex digit after it: \x80 would swallow
    // the 5.
    EXPECT_EQ(s.bytes(), QByteArray("Caf\xE9 \x80"
                                    "5 ??"));
    EXPECT_EQ(s.text(), QString::fromUtf8("Café €5 ??"));

    const ShortString<4> a(QByteArray("ab")), b(QByteArray("abc")), c(QByteArray("ab"));
    EXPECT_EQ(CompareShortStr(a, b), -1);
    EXPECT_EQ(CompareShortStr(b, a), 1);
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(a == b);
}

// Up to 15 bytes a long field keeps its text in place, beyond that in a block
// of its own; either way it holds exactly what fits and copies on its own.
TEST(ShortString, EveryLengthAroundTheInPlaceLimitKeepsItsBytes)
{
    QByteArray source;
    // The bytes run from 1 to 251 and never hold a zero, so padding cannot pass for text.
    for (int i = 0; i < 300; ++i)
        source.append(char(i % 251 + 1));
    for (const int length : {0, 1, 14, 15, 16, 17, 59, 60, 61, 255, 300}) {
        SCOPED_TRACE(length);
        const QByteArray text = source.left(length);
        ShortString<60> s(text);
        ShortString<16> boundary(text);
        ShortString<15> inPlace(text);
        EXPECT_EQ(s.bytes(), text.left(60));
        EXPECT_EQ(boundary.bytes(), text.left(16));
        EXPECT_EQ(inPlace.bytes(), text.left(15));
        EXPECT_EQ(s.length(), std::min(length, 60));

        ShortString<60> copy(s);
        ShortString<60> assigned(QByteArray("old text longer than fifteen"));
        assigned = s;
        copy.assign("changed");
        EXPECT_EQ(s.bytes(), text.left(60));
        EXPECT_EQ(assigned.bytes(), text.left(60));
        ShortString<60> moved(std::move(assigned));
        EXPECT_EQ(moved.bytes(), text.left(60));
        EXPECT_TRUE(assigned.isEmpty()); // NOLINT(bugprone-use-after-move): a moved-from field is empty
        moved = std::move(copy);
        EXPECT_EQ(moved.bytes(), QByteArray("changed"));

        // A part of its own text, in place or in its block.
        ShortString<60> self(text);
        self = *&self;
        // The source lies inside the field being written. At length 17 the half is 8, so bytes 8
        // to 16 must arrive at the front intact.
        self.assign(self.view().sliced(std::min(length, 60) / 2));
        EXPECT_EQ(self.bytes(), text.left(60).sliced(std::min(length, 60) / 2));
        self.assign(QByteArray(40, 'w'));
        self.assign(self.view().first(20));
        EXPECT_EQ(self.bytes(), QByteArray(20, 'w'));
        self.assign(self.view().first(3));
        EXPECT_EQ(self.bytes(), QByteArray("www"));
        // Going from 20 bytes to 3 crosses back under the limit, and the rest of the 15 must read
        // as zeros.
        EXPECT_EQ(std::string(self.data(), 15), std::string("www") + std::string(12, '\0'));
    }
    static_assert(sizeof(ShortString<60>) == 16 && sizeof(ShortString<255>) == 16);
    static_assert(sizeof(ShortString<15>) == 16 && sizeof(ShortString<5>) == 6);
}
