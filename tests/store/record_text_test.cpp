/*
 * Feeds RecordText a range of byte strings and checks what it stores, shares and compares. Two
 * tests walk the texts of cases(), one building a text three ways, the other following a block
 * through copying, replacing, moving and clearing. The last two check equality on pairs, and four
 * threads copying one text at once.
 */
#include "store/record_text.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace qm;

namespace {

// 7 and 256 have no common factor, so every run of 256 bytes holds each byte value once. At 70000
// bytes a length kept in 16 bits would come out as 4464.
QByteArray longText()
{
    QByteArray text;
    for (int i = 0; i < 70000; ++i)
        text.append(char(i * 7 % 256));
    return text;
}

struct Case
{
    const char* what;
    QByteArray bytes;
};

std::vector<Case> cases()
{
    // The text with NUL bytes needs its length of 4 given, as a QByteArray made from the bare
    // literal would stop at the first NUL and hold only "a".
    return {
        {"empty", QByteArray()},
        {"one byte", QByteArray("x")},
        {"short", QByteArray("Delivers before nine")},
        {"with NUL bytes", QByteArray("a\0b\0", 4)},
        {"high Windows-1252 bytes", QByteArray("caf\xe9 \x80 \x81\x8d\x8f\x90\x9d \xff")},
        {"lines", QByteArray("line 1\r\nline 2\r\n")},
        {"longer than 64K", longText()},
    };
}

} // namespace

TEST(RecordText, KeepsEveryByteOfItsText)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const RecordText text(c.bytes);
        EXPECT_EQ(text.isEmpty(), c.bytes.isEmpty());
        EXPECT_EQ(text.size(), c.bytes.size());
        EXPECT_EQ(text.view(), QByteArrayView(c.bytes));
        EXPECT_EQ(text.toByteArray(), c.bytes);
        EXPECT_EQ(QByteArrayView(text), QByteArrayView(c.bytes)); // what FromWin1252 and CompareStr take
        // Asserted for the empty text too, because the next line reads through the pointer.
        ASSERT_NE(text.constData(), nullptr);
        EXPECT_EQ(text.constData()[text.size()], '\0'); // for callers wanting a C string

        RecordText fromView;
        fromView = QByteArrayView(c.bytes);
        EXPECT_EQ(fromView, text);
        RecordText fromArray;
        fromArray = c.bytes;
        EXPECT_EQ(fromArray, text);
    }
}

TEST(RecordText, ACopySharesTheTextAndAnotherTextReplacesIt)
{
    for (const Case& c : cases()) {
        if (c.bytes.isEmpty()) continue;
        SCOPED_TRACE(c.what);
        RecordText text(c.bytes);
        const RecordText copy = text;
        EXPECT_EQ(copy.constData(), text.constData()); // one block, not two
        EXPECT_EQ(copy, text);

        text = QByteArray("another text");
        EXPECT_EQ(text.view(), QByteArrayView("another text"));
        EXPECT_EQ(copy.view(), QByteArrayView(c.bytes)); // the copy keeps what it had
        EXPECT_NE(copy.constData(), text.constData());

        RecordText moved = std::move(text);
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(moved, "another text");
        // The only holder assigns to itself here, so letting go of the old block before taking the
        // new one would free the text.
        moved = moved; // stays as it is
        EXPECT_EQ(moved, "another text");
        moved.clear();
        EXPECT_TRUE(moved.isEmpty());
        EXPECT_EQ(moved.size(), 0);
    }
}

TEST(RecordText, EqualityIsByTheBytes)
{
    struct Pair
    {
        QByteArray a;
        QByteArray b;
        bool equal;
    };
    const Pair pairs[] = {
        {QByteArray(), QByteArray(), true},
        {QByteArray("abc"), QByteArray("abc"), true},
        {QByteArray("abc"), QByteArray("abd"), false},
        {QByteArray("abc"), QByteArray("ab"), false},
        {QByteArray("ab\0c", 4), QByteArray("ab\0d", 4), false}, // not stopped by the NUL
        {QByteArray("ab\0", 3), QByteArray("ab"), false},
        {QByteArray("\xe9"), QByteArray("\xc9"), false},
        {QByteArray(), QByteArray("a"), false},
    };
    for (const Pair& p : pairs) {
        // In hex, since NUL and high bytes would not show in a failure message.
        SCOPED_TRACE(p.a.toHex().toStdString() + " " + p.b.toHex().toStdString());
        const RecordText a(p.a), b(p.b); // separate blocks
        EXPECT_EQ(a == b, p.equal);
        EXPECT_EQ(a != b, !p.equal);
        EXPECT_EQ(a == p.b, p.equal);
        EXPECT_EQ(a == QByteArrayView(p.b), p.equal);
    }
}

// Records read on several threads share texts; the count of a shared text
// must stay right when copies come and go on all of them at once.
TEST(RecordText, CopiesMadeAndDroppedOnSeveralThreadsKeepTheText)
{
    const RecordText shared(QByteArray("Widget, the standard kind"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                RecordText copy = shared;
                RecordText another = copy;
                // Drops one holder while `another` still has the block, so each pass raises and
                // lowers the count out of step with the other threads.
                copy = RecordText();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared, "Widget, the standard kind");
}
