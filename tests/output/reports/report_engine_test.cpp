// The report engine on its display list: cell texts, blank texts, wrapping,
// pages with their repeated heading, totals and the double rule.
#include "output/reports/report.h"
#include "output/reports/report_columns.h"
#include "output/reports/report_settings.h"
#include "platform/ini_file.h"
#include "common/qt_print.h"
#include "output/report_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace qm::test {

namespace {

// The display-list texts of a page, in the order they were laid out.
QStringList pageTexts(const TReport& report, int page)
{
    QStringList out;
    for (const PageText& t : report.Pages().page(page).texts)
        out << t.text;
    return out;
}

// Returns the first exact match, or null when the page has none. The pointer leads into the
// report's own display list, so use it before more is laid out on that page.
const PageText* findText(const TReport& report, int page, const QString& text)
{
    for (const PageText& t : report.Pages().page(page).texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

} // namespace

// The report settings are shared by the whole program and outlive a report. Building a new
// OutputFixture for each test also makes them forget what an earlier test loaded.
struct EngineTest : ::testing::Test
{
    OutputFixture f;
};

// Money values are whole cents and quantities are ten-thousandths: -150 shows as (1.50) and 25000
// as 2.5, with trailing zeros dropped. A positive amount ends in a blank where a negative one has
// its closing bracket, so the digits line up when right-aligned. Totals differ from cells only by
// the currency sign on money.
TEST(ReportColumns, CellAndTotalTextsByKind)
{
    struct Case
    {
        quint8 kind;
        int currency;
        qint64 value;
        QString cell;
        QString total;
    };
    // The sign is built from its code point so that the test does not depend on the encoding of
    // the source file.
    const QString pound(QChar(0x00A3));
    const Case cases[] = {
        {ckMoney, 0, -150, "(1.50)", "$(1.50)"},
        {ckMoney, 0, 150, "1.50 ", "$1.50 "},
        {ckMoney, 2, 150, "1.50 ", pound + "1.50 "},
        {ckMoney, 0, 123456789, "1,234,567.89 ", "$1,234,567.89 "},
        {ckMoney, 0, 0, "-  ", "-  "},
        {ckInteger, 0, 1234567, "1,234,567", "1,234,567"},
        {ckInteger, 0, -1234, "-1,234", "-1,234"},
        {ckInteger, 0, 0, "-", "-"},
        {ckNumber, 0, 1234567, "1234567", "1234567"},
        {ckQuantity, 0, 25000, "2.5", "2.5"},
        {ckQuantity, 0, 30000, "3", "3"},
        {ckQuantity, 0, 12345, "1.2345", "1.2345"},
        {ckQuantity, 0, 123450000, "12,345", "12,345"},
        {ckQuantity, 0, -5000, "-0.5", "-0.5"},
        {ckQuantity, 0, 0, "-   ", "-   "},
    };
    for (const Case& c : cases) {
        // The same value is set as cell, subtotal and grand total, so each row of the table checks
        // all three texts.
        TColumn column(1, 0.5, 1.0, c.kind, QStringLiteral("X"), true, false, true, c.currency);
        column.Value = c.value;
        column.SubTotal = c.value;
        column.GrandTotal = c.value;
        EXPECT_EQ(column.CellText(), c.cell) << int(c.kind) << " " << c.value;
        EXPECT_EQ(column.SubTotalText(), c.total) << int(c.kind) << " " << c.value;
        EXPECT_EQ(column.GrandTotalText(), c.total) << int(c.kind) << " " << c.value;
    }
    TColumn noTotals(1, 0.5, 1.0, ckMoney, QStringLiteral("X"), false, false, true, 0);
    noTotals.GrandTotal = 150;
    // A column without the totals flag gives an empty total text even though its GrandTotal is
    // 150. The text column below gives none either, although its flag is set.
    EXPECT_EQ(noTotals.GrandTotalText(), QString());
    TColumn text(1, 0.5, 1.0, ckText, QStringLiteral("X"), true, false, true, 0);
    EXPECT_EQ(text.GrandTotalText(), QString());
    EXPECT_EQ(text.Alignment, TextAlign::Left);
    EXPECT_EQ(noTotals.Alignment, TextAlign::Right);
}

TEST_F(EngineTest, FewerPutsThanColumnsShowTheBlankTexts)
{
    TReport r(f.context(), QStringLiteral("Blanks"), 0);
    r.AddColumn(ckText, QStringLiteral("Name"), 1.5, false, false, true);
    // The pointers returned by AddColumn are used after more columns have been added, so the
    // report must keep its columns at fixed addresses.
    TColumn* money = r.AddColumn(ckMoney, QStringLiteral("Money"), 1.0, true, false, true);
    TColumn* count = r.AddColumn(ckInteger, QStringLiteral("Count"), 0.75, true, false, true);
    TColumn* qty = r.AddColumn(ckQuantity, QStringLiteral("Qty"), 0.75, true, false, true);
    r.PrintPageHeading();
    // One put for four columns: EndLine has to fill the other three with the blank text of their
    // kind.
    r.PutString(QStringLiteral("Only a name"));
    r.EndLine();

    // The three blank texts differ only in their trailing blanks, two for money, none for integers
    // and three for quantities. The exact comparison in findText is what tells the cells apart.
    const PageText* moneyCell = findText(r, 0, QStringLiteral("-  "));
    const PageText* countCell = findText(r, 0, QStringLiteral("-"));
    const PageText* qtyCell = findText(r, 0, QStringLiteral("-   "));
    ASSERT_TRUE(moneyCell && countCell && qtyCell);
    EXPECT_DOUBLE_EQ(moneyCell->rect.x(), money->X);
    EXPECT_DOUBLE_EQ(countCell->rect.x(), count->X);
    EXPECT_DOUBLE_EQ(qtyCell->rect.x(), qty->X);
    EXPECT_EQ(moneyCell->align, TextAlign::Right);
    // Columns follow each other with a tenth of an inch between them.
    EXPECT_DOUBLE_EQ(money->X, 0.5 + 1.5 + 0.1);
    // The stored row holds real zeros instead of the dashes shown on the page, so an exported file
    // stays numeric.
    EXPECT_EQ(StoredRow(r, 0), (QStringList{"Only a name", "0.00", "0", "0"}));
}

// The first row of a customer carries the code. With no second row to carry the name,
// FinishCustomer adds one itself, which is why two calls of EndLine here lead to three rows.
TEST_F(EngineTest, TheSingleRowOfACustomerGetsANameRowWithoutDashes)
{
    struct NameRows : TReport
    {
        explicit NameRows(const ReportContext& c) : TReport(c, QStringLiteral("Names"), 0)
        {
            AddColumn(ckText, QStringLiteral("Customer"), 1.5, false, false, true);
            AddColumn(ckMoney, QStringLiteral("Balance"), 1.0, true, false, true);
            PrintPageHeading();
            StartCustomer(QStringLiteral("ACME"), QStringLiteral("Acme Pty Ltd"));
            PutString(CustomerCell());
            // A zero amount prints as a dash. This is the first of the two dashes counted below.
            PutMoney(true, 0);
            EndLine();
            FinishCustomer();
            // This row leaves out its amount, so its dash shows that the blank texts are back
            // after the name row went without them.
            PutString(QStringLiteral("after"));
            EndLine();
        }
    } r(f.context());
    ASSERT_EQ(r.RowCount(), 3);
    EXPECT_EQ(r.Column(0).Strings(), (QStringList{"ACME", "Acme Pty Ltd", "after"}));
    // The code row and the row after show the dash; the name row does not.
    EXPECT_EQ(pageTexts(r, 0).count(QStringLiteral("-  ")), 2);
}

TEST_F(EngineTest, WrapTextBreaksAtBlanksAndInsideLongWords)
{
    TReport r(f.context(), QStringLiteral("Wraps"), 0);
    // WrapText keeps 4/75 of an inch of the width free. Adding that allowance and a hundredth
    // against rounding makes "alpha beta" just fit, while "gamma" does not.
    const double w = r.TextWidth(QStringLiteral("alpha beta")) + 4.0 / 75 + 0.01;
    EXPECT_EQ(r.WrapText(QStringLiteral("alpha beta gamma"), w), (QStringList{"alpha beta", "gamma"}));
    // An empty text still gives one empty line, so a caller can count on at least one.
    EXPECT_EQ(r.WrapText(QString(), 1.0), QStringList{QString()});
    // CR LF, a lone CR and a lone LF each end a line, and a break at the very end adds no empty
    // line after it.
    EXPECT_EQ(r.WrapText(QStringLiteral("one\r\ntwo\rthree\n"), 3.0), (QStringList{"one", "two", "three"}));
    EXPECT_EQ(r.WrapText(QStringLiteral("a\tb"), 3.0), QStringList{"a  b"});
    // A blank among the first four characters is no place to break: the
    // word is broken instead.
    const double narrow = r.TextWidth(QStringLiteral("ab cd")) + 4.0 / 75;
    const QStringList early = r.WrapText(QStringLiteral("ab cdefgh"), narrow);
    EXPECT_GT(early.size(), 1);
    EXPECT_TRUE(early.constFirst().startsWith(QStringLiteral("ab c")));
    // Joining without a separator gives the text back because the break fell inside a word. A
    // break at a blank drops that blank, as between "beta" and "gamma" above.
    EXPECT_EQ(early.join(QString()), QStringLiteral("ab cdefgh"));
    // A word longer than the column is broken inside the word, and no
    // character is lost or repeated.
    const QString word = QStringLiteral("Supercalifragilisticexpialidocious");
    const QStringList pieces = r.WrapText(word, 0.5);
    EXPECT_GT(pieces.size(), 2);
    EXPECT_EQ(pieces.join(QString()), word);
    for (const QString& piece : pieces)
        EXPECT_LE(r.TextWidth(piece), 0.5) << piece.toStdString();
}

TEST_F(EngineTest, WrapTextInAColumnNarrowerThanOneCharacterEnds)
{
    TReport r(f.context(), QStringLiteral("Narrow"), 0);
    // Narrower than the allowance itself: every character stands alone and
    // the walk still ends.
    for (const double width : {0.0, 0.01, 0.06}) {
        const QStringList lines = r.WrapText(QStringLiteral("WWWW WW"), width);
        EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), QStringLiteral("WWWWWW")) << width;
        // The text has seven characters, so more than seven lines would mean a line that took
        // none; the loop below checks the same for each line.
        EXPECT_LE(lines.size(), 7) << width;
        for (const QString& line : lines)
            EXPECT_FALSE(line.isEmpty()) << width;
    }
}

TEST_F(EngineTest, AWideCellWrapsAndItsRowGrowsSoTheWholeTextShows)
{
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog");
    // The outcome must be the same with cell wrapping off and on: a text too wide for its column
    // is never cut.
    for (const bool wrap : {false, true}) {
        TReport r(f.context(), QStringLiteral("Wide"), 0);
        r.SetWrapCells(wrap);
        r.AddColumn(ckText, QStringLiteral("Text"), 1.0, false, false, true);
        r.AddColumn(ckText, QStringLiteral("Next"), 1.0, false, false, true);
        r.PrintPageHeading();
        const double top = r.CurrentY();
        r.PutString(text);
        r.PutString(QStringLiteral("short"));
        r.EndLine();
        // The expected lines come from WrapText itself, at the column's width and in the font
        // current after the row. The test therefore checks that the cell uses the same breaks, not
        // where they fall.
        const QStringList lines = r.WrapText(text, 1.0);
        ASSERT_GT(lines.size(), 2);
        const QStringList texts = pageTexts(r, 0);
        for (const QString& line : lines)
            EXPECT_TRUE(texts.contains(line)) << wrap << " " << line.toStdString();
        // The row grows to its tallest cell.
        EXPECT_NEAR(r.CurrentY() - top, (lines.size() + 0.1) * r.LineHeight(), 1e-9) << wrap;
        // Wrapping affects only the display list; the column stores the text in one piece.
        EXPECT_EQ(r.Column(0).Strings().constFirst(), text);
    }
}

TEST_F(EngineTest, CaptionsBreakLikeTheCellsUnderThem)
{
    // A text that fits its column stands on one line, caption or cell, even
    // where it is too wide to leave the wrapping allowance free; a wider one
    // wraps at its blanks in both.
    TReport r(f.context(), QStringLiteral("Captions"), 0);
    const QString caption = QStringLiteral("Total Owing");
    // Widths depend on the current font, so the heading font has to be selected before measuring,
    // or the two columns would be sized for the wrong letters.
    r.SelectFont(ReportSettings().HeadingFont.toOutputFont());
    // The spare hundredth is less than the 4/75 allowance, so WrapText alone would break this
    // caption. It stays on one line only because a text that fits its column is not wrapped at
    // all.
    const double snug = r.TextWidth(caption) + 0.01;
    const double narrow = r.TextWidth(QStringLiteral("Owing")) + 0.1;
    r.AddColumn(ckText, caption, snug, false, false, true);
    r.AddColumn(ckText, caption, narrow, false, false, true);
    r.PrintPageHeading();
    const QStringList texts = pageTexts(r, 0);
    // The snug column gives the whole caption once and the narrow one gives its two words once
    // each. Exact counts show that each column broke, or did not break, as it should.
    EXPECT_EQ(texts.count(caption), 1);
    EXPECT_EQ(texts.count(QStringLiteral("Total")), 1);
    EXPECT_EQ(texts.count(QStringLiteral("Owing")), 1);
}

TEST_F(EngineTest, ARowThatDoesNotFitStartsANewPageWithTheWholeHeading)
{
    TReport r(f.context(), QStringLiteral("Paging"), 0);
    r.AddHeader(QStringLiteral("As at 31 Mar 2024"), rsCentre);
    r.AddColumn(ckText, QStringLiteral("Code"), 1.0, false, false, true);
    r.AddColumn(ckMoney, QStringLiteral("Amount"), 1.0, true, false, true);
    r.PrintPageHeading();
    for (int i = 1; i <= 150; ++i) {
        r.PutString(QStringLiteral("Row %1").arg(i));
        r.PutMoney(true, 100);
        r.EndLine();
    }
    // An assertion that stops the test, since the second page is read by index further down.
    ASSERT_GE(r.Pages().pageCount(), 2);
    for (int page = 0; page < r.Pages().pageCount(); ++page) {
        const QStringList texts = pageTexts(r, page);
        for (const QString& heading : {QStringLiteral("Harbour Supplies Pty Ltd"), QStringLiteral("Paging"),
                                       QStringLiteral("As at 31 Mar 2024"), QStringLiteral("Code"),
                                       QStringLiteral("Amount")})
            EXPECT_EQ(texts.count(heading), 1) << page << " " << heading.toStdString();
        // Two heading rules per page.
        EXPECT_EQ(r.Pages().page(page).rules.size(), 2u) << page;
        // Nothing passes the page bottom.
        for (const PageText& t : r.Pages().page(page).texts)
            EXPECT_LE(t.rect.bottom(), r.PageBottom() + r.LineHeight() + 1e-9);
    }
    // The rows go on where they stopped.
    const QStringList second = pageTexts(r, 1);
    // Rows are numbered from 1 and each puts one "Row" text on the page, so the count on the first
    // page is also the number of its last row. If it held 60, the second page would have to
    // contain "Row 61".
    const QStringList first = pageTexts(r, 0);
    const int lastOnFirst = int(std::count_if(first.begin(), first.end(),
                                              [](const QString& t) { return t.startsWith(QStringLiteral("Row ")); }));
    EXPECT_TRUE(second.contains(QStringLiteral("Row %1").arg(lastOnFirst + 1)));
    // The headings repeated on each page are not counted as rows.
    EXPECT_EQ(r.RowCount(), 150);
    // Page numbers are put in when painted.
    EXPECT_EQ(r.Pages().footerText(r.Pages().footer().right, 2),
              QStringLiteral("Page 2 of %1").arg(r.Pages().pageCount()));
    // The time comes from the fixture's clock, where 14:05 on 2 April 2024 prints as 02:05 PM.
    EXPECT_EQ(r.Pages().footer().left, QStringLiteral("Printed on 02 Apr 2024 at 02:05 PM"));
}

TEST_F(EngineTest, ARowTallerThanAPageGoesOnOnTheNextPage)
{
    TReport r(f.context(), QStringLiteral("Tall"), 0);
    r.SetWrapCells(true);
    r.AddColumn(ckText, QStringLiteral("Text"), 1.0, false, false, true);
    r.PrintPageHeading();
    QStringList many;
    // The 120 short lines go into a single cell, so the row itself is taller than a page and
    // moving it to a new page would not be enough.
    for (int i = 1; i <= 120; ++i)
        many << QStringLiteral("line %1").arg(i);
    r.PutString(many.join(QLatin1Char('\n')));
    r.EndLine();
    ASSERT_GE(r.Pages().pageCount(), 2);
    int shown = 0;
    for (int page = 0; page < r.Pages().pageCount(); ++page) {
        for (const PageText& t : r.Pages().page(page).texts) {
            if (t.text.startsWith(QStringLiteral("line "))) {
                ++shown;
                // The limit is the page bottom itself, without the extra line height that the test
                // of ordinary rows allows.
                EXPECT_LE(t.rect.bottom(), r.PageBottom() + 1e-9);
            }
        }
    }
    // The total over all pages shows that no line was lost or printed twice where the row was
    // split.
    EXPECT_EQ(shown, 120);
}

TEST_F(EngineTest, SubTotalsAndGrandTotalsWithTheDoubleRule)
{
    TReport r(f.context(), QStringLiteral("Totals"), 0);
    r.AddColumn(ckText, QStringLiteral("Name"), 1.5, false, false, true);
    TColumn* amount = r.AddColumn(ckMoney, QStringLiteral("Amount"), 1.0, true, false, true);
    TColumn* plain = r.AddColumn(ckMoney, QStringLiteral("Not totalled"), 1.0, false, false, true);
    r.PrintPageHeading();
    // Both money columns get the same amount, so a total that shows up for the second one can only
    // come from ignoring its flag.
    const auto row = [&](const char* name, Money a) {
        r.PutString(QLatin1String(name));
        r.PutMoney(true, a);
        r.PutMoney(true, a);
        r.EndLine();
    };
    row("a", 1000);
    row("b", -250);
    // Prints 10.00 - 2.50 = 7.50 and starts the subtotal again, so the next group shows 50.00. The
    // grand total runs on through both groups to 57.50.
    r.PrintSubTotals();
    row("c", 5000);
    r.PutString(QStringLiteral("no amount"));
    r.PutMoney(true, NoAmount);
    r.EndLine();
    r.PrintSubTotals();
    // The heading has drawn rules on this page already, so the three rules of the grand totals are
    // found by counting from here.
    const std::size_t rulesBefore = r.Pages().page(0).rules.size();
    const double yBefore = r.CurrentY();
    r.PrintGrandTotals();

    const QStringList texts = pageTexts(r, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("$7.50 ")));
    EXPECT_TRUE(texts.contains(QStringLiteral("$50.00 ")));
    EXPECT_TRUE(texts.contains(QStringLiteral("$57.50 ")));
    // "no amount" leaves its cell blank and its totals alone.
    EXPECT_EQ(r.Column(1).Values().At(3), 0);
    // The column without the totals flag shows no totals.
    EXPECT_FALSE(texts.contains(QStringLiteral("$(2.50)")));
    // Printing the grand totals also sets them back to 0, so a section that follows would start
    // afresh.
    EXPECT_EQ(amount->GrandTotal, 0);
    EXPECT_EQ(plain->SubTotal, 0);

    // The grand totals: one rule above, two below (double rule), each over
    // the totalled column only.
    const auto& rules = r.Pages().page(0).rules;
    // Stops the test when a rule is missing, because the next lines index all three.
    ASSERT_EQ(rules.size(), rulesBefore + 3);
    const PageRule& above = rules[rulesBefore];
    const PageRule& first = rules[rulesBefore + 1];
    const PageRule& second = rules[rulesBefore + 2];
    for (const PageRule* rule : {&above, &first, &second}) {
        EXPECT_DOUBLE_EQ(rule->line.x1(), amount->X);
        EXPECT_DOUBLE_EQ(rule->line.x2(), amount->X + amount->Width);
    }
    EXPECT_NEAR(second.line.y1() - first.line.y1(), 0.2 * r.LineHeight(), 1e-9);
    EXPECT_GT(first.line.y1(), above.line.y1());
    // The position ends below the lower rule, so whatever is printed next does not run into it.
    EXPECT_GT(r.CurrentY(), second.line.y1());
    EXPECT_GT(r.CurrentY(), yBefore);
}

// A total that would leave 64 bits refuses the put and keeps the totals.
TEST_F(EngineTest, ATotalBeyondTheRangeIsRefused)
{
    TReport r(f.context(), QStringLiteral("Huge"), 0);
    TColumn* amount = r.AddColumn(ckMoney, QStringLiteral("Amount"), 1.0, true, false, true);
    TColumn* quantity = r.AddColumn(ckQuantity, QStringLiteral("Quantity"), 1.0, true, false, true);
    r.PrintPageHeading();
    // The largest amount is the "no amount" mark; one below it is the largest sum.
    constexpr qint64 big = std::numeric_limits<qint64>::max() - 1;
    r.PutMoney(true, big);
    r.PutQuantity(true, big);
    r.EndLine();
    // One below the maximum plus 2 no longer fits into 64 bits. The sum has to be tested before it
    // is stored, or the totals would already be spoilt when the error is raised.
    EXPECT_EQ(messageOf([&] { r.PutMoney(true, 2); }), "Amount out of range");
    // The refused put did not move on to the next column, so the money cell still has to be filled
    // before the quantity can be tried.
    r.PutMoney(true, 0);
    EXPECT_EQ(messageOf([&] { r.PutQuantity(true, 2); }), "Amount out of range");
    for (const TColumn* column : {amount, quantity}) {
        EXPECT_EQ(column->SubTotal, big);
        EXPECT_EQ(column->GrandTotal, big);
    }
}

TEST_F(EngineTest, APutOfTheWrongKindOrPastTheLastColumnIsRefused)
{
    TReport r(f.context(), QStringLiteral("Errors"), 0);
    r.AddColumn(ckText, QStringLiteral("Name"), 1.0, false, false, true);
    r.AddColumn(ckMoney, QStringLiteral("Amount"), 1.0, true, false, true);
    r.PrintPageHeading();
    // The messages count columns from 0. A refused put leaves the current column where it was, so
    // all three wrong kinds are tried against column 0 and the "x" below still lands there.
    EXPECT_EQ(messageOf([&] { r.PutMoney(true, 1); }), "tReport.PutMoney error: Column 0 is not a Money column");
    EXPECT_EQ(messageOf([&] { r.PutInteger(1); }), "tReport.PutInteger error: Column 0 is not a Numeric column");
    EXPECT_EQ(messageOf([&] { r.PutQuantity(true, 1); }),
              "tReport.PutQuantity error: Column 0 is not a Quantity column");
    r.PutString(QStringLiteral("x"));
    EXPECT_EQ(messageOf([&] { r.PutString(QStringLiteral("y")); }),
              "tReport.PutString error: Column 1 is not a String column");
    r.PutMoney(true, 5);
    // With both columns filled there is no column to compare kinds with, so the range error is
    // raised in place of the "not a String column" one.
    EXPECT_EQ(messageOf([&] { r.PutString(QStringLiteral("z")); }), "tReport.GetColumn error: Column 2 is out of range");
    // The refused puts changed nothing.
    r.EndLine();
    EXPECT_EQ(StoredRow(r, 0), (QStringList{"x", "0.05"}));
}

// Each title has an INI file of its own in the reports folder, named after the title. Constructing
// a TReport loads it into the shared settings, but only when the title differs from the one loaded
// last.
TEST_F(EngineTest, SettingsAreReadOncePerTitleAndSavedUnderIt)
{
    const QString file = f.reportsFolder() + QStringLiteral("Customers - Aged Balances.INI");
    IniFile ini(file);
    ini.writeString(QStringLiteral("Report Details"), QStringLiteral("PrinterName"), QStringLiteral("Label Printer"));
    ini.writeString(QStringLiteral("Report Details\\StandardFont"), QStringLiteral("Size"), QStringLiteral("9"));
    {
        // The inner block ends the report's life before the next one is made; the settings checked
        // afterwards do not belong to it and stay.
        TReport r(f.context(), QStringLiteral("Customers - Aged Balances"), 0);
        EXPECT_EQ(ReportSettings().PrinterName, "Label Printer");
        EXPECT_EQ(ReportSettings().StandardFont.Size, 9);
        EXPECT_EQ(r.CurrentFont().pointSize, 9);
    }
    // The same title again is not read again.
    ini.writeString(QStringLiteral("Report Details\\StandardFont"), QStringLiteral("Size"), QStringLiteral("11"));
    { TReport r(f.context(), QStringLiteral("Customers - Aged Balances"), 0); }
    // The file says 11 by now, so a size of 9 proves that the second report did not read it again.
    EXPECT_EQ(ReportSettings().StandardFont.Size, 9);
    // Another title starts from the defaults; a printer no longer installed
    // gives way to the default printer.
    ReportSettings().PrinterName = QStringLiteral("Gone");
    { TReport r(f.context(), QStringLiteral("Other"), 0); }
    EXPECT_EQ(ReportSettings().StandardFont.Size, 8);
    EXPECT_EQ(ReportSettings().HeadingFont.Size, 10);
    EXPECT_EQ(ReportSettings().PrinterName, "Office Laser");
    ReportSettings().PrinterName = QStringLiteral("Label Printer");
    // Save goes to the file of the title loaded last, here Other.INI, and leaves the file of the
    // earlier title alone.
    ReportSettings().Save();
    EXPECT_EQ(IniFile(f.reportsFolder() + QStringLiteral("Other.INI"))
                  .readString(QStringLiteral("Report Details"), QStringLiteral("PrinterName")),
              "Label Printer");
    EXPECT_EQ(IniFile(f.reportsFolder() + QStringLiteral("Other.INI"))
                  .readString(QStringLiteral("Report Details\\HeadingFont"), QStringLiteral("Style")),
              "[fsBold]");

    // Settings that no report has loaded have no title and so no file name to save under; Save
    // raises an error for them.
    TReportSettings blank;
    EXPECT_EQ(messageOf([&] { blank.Save(); }), "TReportSettings.Save error, ReportName is blank!");
}

// In a widget caption such as the dialog's "&Print" the ampersand marks a shortcut key. Report
// texts must reach the page unchanged, whether they are title, header line, column caption or
// cell.
TEST_F(EngineTest, HeaderTextsKeepASingleAmpersand)
{
    TReport r(f.context(), QStringLiteral("Smith & Sons"), 0);
    r.AddHeader(QStringLiteral("Goods & services"), rsCentre);
    r.AddColumn(ckText, QStringLiteral("Name & address"), 2.0, false, false, true);
    r.PrintPageHeading();
    r.PutString(QStringLiteral("A & B"));
    r.EndLine();
    const QStringList texts = pageTexts(r, 0);
    for (const QString& t : {QStringLiteral("Smith & Sons"), QStringLiteral("Goods & services"),
                             QStringLiteral("Name & address"), QStringLiteral("A & B")})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
    // Index 2, because two headers already stand before the first one added by AddHeader.
    EXPECT_EQ(r.Headers().at(2).Text, "Goods & services");
    EXPECT_EQ(r.Column(0).Strings().constFirst(), "A & B");
}

} // namespace qm::test
