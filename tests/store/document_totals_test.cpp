#include "store/document_entry_lines.h"
#include "store/document_totals.h"
#include "store/tollis_system.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

DocumentEntryLine line(Money price, qint64 quantity, qint64 discount = 0, const char* tax = "")
{
    DocumentEntryLine l;
    l.description = QStringLiteral("line");
    l.unitPrice = price;
    l.quantity = quantity;
    l.discount = discount;
    l.taxCode = QLatin1String(tax);
    return l;
}

struct Categories
{
    TTax_Categories list;
    Categories()
    {
        for (const auto& [code, rate] : {std::pair{"G", 10000}, std::pair{"E", 0}, std::pair{"S", 20000}}) {
            auto t = New_Tax_Rec();
            t->Code.setText(QLatin1String(code));
            t->Rate = rate;
            list.Add(std::move(t));
        }
    }
};

} // namespace

TEST(DocumentTotals, LineAmountsRoundHalvesAwayFromZero)
{
    struct Case
    {
        Money price;
        qint64 quantity;
        qint64 discount;
        Money amount;
    };
    const Case cases[] = {
        {1000, 20000, 0, 2000},                            // 2 x 10.00
        {99, 30000, 5000, 282},                            // 3 x 0.99 less 5 %: 282.15
        {333, 30000, 10000, 899},                          // 3 x 3.33 less 10 %: 899.1
        {1, 5000, 0, 1},                                   // half a cent up
        {1, -5000, 0, -1},                                 // and down
        {1, 4999, 0, 0},           {100, 10000, 500, 100}, // 99.5 cents
        {100, -10000, 500, -100},                          // -99.5 cents
        {100, 10000, 100000, 0},                           // the whole line discounted
        {-250, 20000, 0, -500},                            // a negative price
        {1250, 12345, 12500, 1350}                         // 1.2345 m2 at 12.50 less 12.5 %: 1350.23...
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LimitedLineAmount(c.price, c.quantity, c.discount), c.amount)
            << c.price << " " << c.quantity;
        Money amount = 0, tax = 0;
        CalcLineAmount(false, amount, tax, c.price, c.quantity, c.discount, 0);
        EXPECT_EQ(amount, c.amount);
    }
}

TEST(DocumentTotals, LineLimitsAreHeldBeforeNarrowing)
{
    // 1,000,000 units at 9,999,999.99: 999,999,999,000,000 cents.
    EXPECT_FALSE(LimitedLineAmount(999999999, 1000000LL * 10000, 0));
    EXPECT_EQ(LimitedLineAmount(MaxLineAmount, 10000, 0), MaxLineAmount);
    EXPECT_FALSE(LimitedLineAmount(MaxLineAmount + 1, 10000, 0));
    EXPECT_EQ(LimitedLineAmount(MinLineAmount, 10000, 0), MinLineAmount);
    EXPECT_FALSE(LimitedLineAmount(MinLineAmount - 1, 10000, 0));
    // The largest values a cell can hold: the product is far beyond 64 bits
    // and must be refused, not wrapped round into a small amount.
    EXPECT_FALSE(LimitedLineAmount(999999999900, 99999999990000, 0));
    EXPECT_FALSE(
        LimitedLineAmount(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), 1));
    EXPECT_FALSE(LimitedLineAmount(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                   std::numeric_limits<qint64>::min()));
}

TEST(DocumentTotals, TaxIsWorkedOutPerCategoryOnTheSummedAmounts)
{
    Categories c;
    const DocumentCalculator calc(c.list);
    // Two lines of 5 cents at 10 %: half a cent each, one cent on the 10 cents.
    DocumentTotals t = calc.Calc({line(5, 10000, 0, "G"), line(5, 10000, 0, "G")}, false, true);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.sales, 10);
    EXPECT_EQ(t.tax, 1);
    EXPECT_EQ(t.total, 11);

    // Categories apart, an unknown and an empty code carry no tax.
    t = calc.Calc({line(10000, 10000, 0, "G"), line(5000, 10000, 0, "S"), line(700, 10000, 0, "E"),
                   line(300, 10000, 0, "X"), line(200, 10000, 0, "")},
                  false, true);
    EXPECT_EQ(t.sales, 16200);
    EXPECT_EQ(t.tax, 1000 + 1000);
    EXPECT_EQ(t.total, 18200);
    EXPECT_EQ(t.lineAmounts, (QList<Money>{10000, 5000, 700, 300, 200}));

    // Inclusive: the tax is inside the sum.
    t = calc.Calc({line(11000, 10000, 0, "G")}, true, true);
    EXPECT_EQ(t.tax, 1000);
    EXPECT_EQ(t.total, 11000);

    // Without tax the codes change nothing.
    t = calc.Calc({line(11000, 10000, 0, "G")}, false, false);
    EXPECT_EQ(t.tax, 0);
    EXPECT_EQ(t.total, 11000);

    // Ties of both signs on the category total: 15 cents at 10 % exclusive
    // is 1.5 cents of tax, 3 cents at 20 % inclusive holds half a cent.
    EXPECT_EQ(calc.Calc({line(15, 10000, 0, "G")}, false, true).tax, 2);
    EXPECT_EQ(calc.Calc({line(15, -10000, 0, "G")}, false, true).tax, -2);
    EXPECT_EQ(calc.Calc({line(3, 10000, 0, "S")}, true, true).tax, 1);
    EXPECT_EQ(calc.Calc({line(-3, 10000, 0, "S")}, true, true).tax, -1);
}

TEST(DocumentTotals, TheAmountErrorNamesItsRowAndKeepsWhatWasNotReached)
{
    Categories c;
    const DocumentCalculator calc(c.list);
    QList<DocumentEntryLine> rows(100);
    rows[0] = line(1000, 10000, 0, "G");
    rows[2] = line(999999999, 1000000LL * 10000, 0, "G");
    DocumentTotals t = calc.Calc(rows, false, true);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.errorRow, 3);
    EXPECT_FALSE(t.totalsKnown);
    EXPECT_EQ(t.lineAmounts, (QList<Money>{1000, 0}));

    // Each line within its limit, the running sum beyond it.
    rows[2] = line(MaxLineAmount, 10000);
    t = calc.Calc(rows, false, true);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.errorRow, 3);

    // The sum at the limit, the tax on top beyond it: row 1 is named.
    rows = {line(MaxLineAmount, 10000, 0, "G")};
    t = calc.Calc(rows, false, true);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.errorRow, 1);
    EXPECT_TRUE(t.totalsKnown);
    EXPECT_EQ(t.sales, MaxLineAmount);
    // Inclusive, the same sum is a valid document.
    EXPECT_TRUE(calc.Calc(rows, true, true).ok);
}

TEST(DocumentTotals, LinesGoIntoTheDocumentAndComeBack)
{
    TTollisSystem sys;
    auto tax = New_Tax_Rec();
    tax->Code.setText(QStringLiteral("G"));
    tax->Rate = 10000;
    sys.TaxCategories().Add(std::move(tax));
    auto item = New_Item_Rec();
    item->Code.setText(QStringLiteral("LAB"));
    item->Is_a_Service = true;
    sys.Items().Add(std::move(item));

    DocumentEntryLine labour = line(8500, 25000, 0, "G");
    labour.itemCode = QStringLiteral("LAB");
    labour.unit = QStringLiteral("hr");
    labour.accountCode = QStringLiteral("4-1000");
    DocumentEntryLine unknownCode = line(100, 10000, 0, "Q");
    unknownCode.description = QStringLiteral("Caf\u00e9 visit");
    QList<DocumentEntryLine> rows(100);
    rows[0] = labour;
    rows[1] = line(0, 0); // a description alone is a line
    rows[3] = unknownCode;

    auto header = New_Invoice_Header_Rec();
    header->LRN = 7;
    const DocumentTotals totals = FillDocumentLines(sys, rows, false, *header);
    EXPECT_EQ(totals.sales, 21250 + 0 + 100);
    EXPECT_EQ(totals.tax, 2125);
    TInvoice_Lines lines(*header);
    ASSERT_EQ(lines.Count(), 3);
    const Invoice_Detail_Rec* first = lines.Invoice_Detail_At(0);
    EXPECT_EQ(first->Invoice_Header, 7);
    EXPECT_EQ(first->Item_Code.text(), "LAB");
    EXPECT_TRUE(first->Is_a_Service);
    EXPECT_EQ(first->Tax_Group, 1);
    EXPECT_EQ(first->Tax_Rate, 10000);
    EXPECT_EQ(first->Quantity, 25000);
    EXPECT_EQ(first->Amount, 21250);
    EXPECT_EQ(first->Account_Code.text(), "4-1000");
    EXPECT_EQ(lines.Invoice_Detail_At(2)->Tax_Group, -1); // the line check keeps such a code from being saved

    const QList<DocumentEntryLine> back = DocumentIntoLines(sys, header->First_Line.get());
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0], labour);
    EXPECT_EQ(back[2].description, unknownCode.description);
    EXPECT_TRUE(back[2].taxCode.isEmpty()); // a category that is gone leaves the code empty
}
