/*
 * Checks, on plain values rather than records, the small conversions an upgrade needs: splitting
 * names, undoing discounts, adding postcodes, closing address gaps and recomputing receipt totals.
 * The table tests stream the input into each failure message, which shows the row that broke.
 * Helpers that change an argument in place get fresh values for each row.
 */
#include "store/upgrade_helpers.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

ShortString<60> s(const char* text)
{
    return ShortString<60>(QByteArrayView(text));
}

} // namespace

TEST(UpgradeHelpers, SplitContactName)
{
    struct Case
    {
        const char* name;
        bool split;
        const char* first;
        const char* surname;
    };
    // Outer blanks don't count, and the last word becomes the surname, so "John Henry Smith" gives
    // "John Henry" and "Smith". A single word or an empty name returns false.
    const Case cases[] = {
        {"John Henry Smith", true, "John Henry", "Smith"},
        {"  Mary Jones  ", true, "Mary", "Jones"},
        {"Prince", false, "", ""},
        {"  Prince ", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        QByteArray first, surname;
        EXPECT_EQ(SplitContactName(c.name, first, surname), c.split) << c.name;
        if (c.split) {
            EXPECT_EQ(first, QByteArray(c.first)) << c.name;
            EXPECT_EQ(surname, QByteArray(c.surname)) << c.name;
        }
    }
}

TEST(UpgradeHelpers, UndoLineDiscount)
{
    struct Case
    {
        qint64 price, discount, expected;
    };
    // 100000 stands for 100 %, and the price is divided by what the discount left: 9000 at 10000
    // gives 9000 / 0.9 = 10000.
    const Case cases[] = {
        {9000, 10000, 10000}, // 10 %: the price before the discount
        {0, 10000, 0},          {1000, 0, 1000},
        {1000, 100000, 1000}, // a 100 % discount cannot be undone: the price stays
        {1, 50000, 2},        // 1 / 0.5
        {5, 60000, 12},       // 12.5 rounds to the even 12
        {7, 60000, 18},       // 17.5 rounds to the even 18
        {-9000, 10000, -10000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UndoLineDiscount(c.price, c.discount), c.expected) << c.price << " " << c.discount;
}

TEST(UpgradeHelpers, AppendPostcode)
{
    struct Case
    {
        QByteArray line;
        qint32 postcode;
        QByteArray expected;
    };
    // Two spaces and four digits need six characters: 54 + 6 just fills 60, while 55 + 6 = 61
    // leaves the line unchanged instead of cutting the postcode. Postcode 0 adds nothing.
    const Case cases[] = {
        {"", 3000, "3000"},
        {"Melbourne", 3000, "Melbourne  3000"},
        {"Darwin", 800, "Darwin  0800"},
        {"Town", 0, "Town"},
        {QByteArray(54, 'x'), 1234, QByteArray(54, 'x') + "  1234"},
        {QByteArray(55, 'x'), 1234, QByteArray(55, 'x')},
    };
    for (const auto& c : cases) {
        ShortString<60> line(c.line);
        AppendPostcode(line, c.postcode);
        EXPECT_EQ(line.bytes(), c.expected.left(60)) << c.line.constData();
    }
}

TEST(UpgradeHelpers, MoveAddressLinesUp)
{
    struct Case
    {
        std::vector<const char*> before;
        std::vector<const char*> after;
    };
    const Case cases[] = {
        {{"Street", "", "Town", "3000", ""}, {"Street", "Town", "3000", "", ""}},
        {{"", "", "Town", "", "Zip"}, {"", "Town", "Zip", "", ""}}, // two gaps in a row leave one
        {{"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}},
        {{"", "Mail 2", "Mail 3", "L4"}, {"Mail 2", "Mail 3", "L4", ""}},
        {{"Mail 1", "", "", "L4"}, {"Mail 1", "", "L4", ""}},
    };
    for (const auto& c : cases) {
        std::vector<ShortString<60>> lines;
        for (const char* t : c.before)
            lines.push_back(s(t));
        // Pointers are taken only after the vector is filled, because push_back may move its
        // elements.
        if (lines.size() == 5)
            MoveAddressLinesUp({&lines[0], &lines[1], &lines[2], &lines[3], &lines[4]});
        else
            MoveAddressLinesUp({&lines[0], &lines[1], &lines[2], &lines[3]});
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].bytes(), QByteArray(c.after[i])) << c.before[0] << " line " << i;
    }
}

TEST(UpgradeHelpers, ReceiptTotals)
{
    // Lines paying 700 and 300 and using 500 of a credit note: P = 500, N = 500.
    ReceiptTotals t{2000, 900, 0, 0};
    // 900 - 500 = 400 and 2000 - 500 = 1500; the new unallocated total is their sum, 1900.
    ConvertReceiptTotals(t, 500, 500);
    EXPECT_EQ(t.unallocatedReceipted, 400);
    EXPECT_EQ(t.unallocatedBalance, 1500);
    EXPECT_EQ(t.totalUnallocated, 1900);
    EXPECT_EQ(t.totalAmountReceived, 2000);
}
