/*
 * Builds sample records in a small test company, turns them into merge data and PDFs, and checks
 * the words, columns, widths and amounts that come out. Records come from DocumentCompany;
 * BuildMergeData reads one through a TDocument and fills a MergeData with tables, texts and flags,
 * which several tests inspect directly. Other tests go on to WriteDocumentPdf or MergeTemplate and
 * look at the finished pages or text document. A record is often edited in place and merged again,
 * so the order of edits and builds within a test matters. The parameterised tests repeat their
 * checks for country numbers 0, 1 and 2.
 */
#include "output/templates/default_styles.h"
#include "output/document_company.h"
#include "output/templates/document_data.h"
#include "output/templates/merge_fields.h"
#include "output/merge_samples.h"
#include "output/rich_text_support.h"
#include "output/richtext/rtf_reader.h"
#include "output/style_fixture.h"
#include "output/templates/style_templates.h"
#include "output/templates/templates.h"

#include "store/document_rules.h"
#include "store/payment_methods.h"
#include "store/receipt_posting.h"

#include <QTemporaryDir>
#include <QTextTable>

#include <functional>

#include <gtest/gtest.h>

using namespace qm;
using qm::test::d;
using qmtest::DocumentCompany;
using qmtest::DocumentLineSpec;

namespace {

// Passed as the payment method number; the cash sale case expects it to print as EFTPOS.
constexpr quint8 kEftpos = 7;

// Quantities are in ten-thousandths and prices in cents: 125000 at 4850 is 12.5 boxes at 48.50, or
// 606.25. The lines are chosen to differ: two are taxed (S) and one is not (Z), the last has no
// code, and just the first has a unit. Tests that need a single kind of line cut one out with
// mid().
QList<DocumentLineSpec> tileLines()
{
    return {
        {QStringLiteral("TILE-300"), QStringLiteral("Ceramic floor tile 300 mm"), 125000, QStringLiteral("box"), 4850,
         QStringLiteral("S")},
        {QStringLiteral("GROUT"), QStringLiteral("Grout, charcoal 5 kg"), 20000, QString(), 1995, QStringLiteral("S")},
        {QString(), QStringLiteral("Delivery to site"), 10000, QString(), 6000, QStringLiteral("Z")},
    };
}

// Keeps a PDF together with the temporary directory that holds it. The directory is removed when
// this object is destroyed, so read the text and page count while it is still alive.
struct RenderedDocument
{
    QTemporaryDir dir;
    QString pdf;
    QString text(int page = 0) const { return qmtest::pdfText(pdf, page); }
    int pages() const { return qmtest::pdfPages(pdf); }
};

// Returned through a pointer because the QTemporaryDir inside cannot be copied. The default style
// is picked by the document's own type, so the record alone decides which layout is rendered.
std::unique_ptr<RenderedDocument> renderDocument(const OutputRecord& record)
{
    auto out = std::make_unique<RenderedDocument>();
    out->pdf = out->dir.filePath(QStringLiteral("document.pdf"));
    const TDocument document(record);
    QString error;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one. After a failure the caller still receives the object,
    // with a path at which no complete PDF may exist.
    EXPECT_TRUE(WriteDocumentPdf(document, BuildDefaultStyle(document.Type(), QLatin1String(kDefaultStyleName)),
                                 out->pdf, &error))
        << error.toStdString();
    return out;
}

// The texts a case expects, with the words that differ by country filled in.
QString forCountry(QString text, const DocumentCompany& c)
{
    // Country 0 is Australia, 1 New Zealand and 2 the United Kingdom. The tax invoice and draft
    // wording differ just for 2, and the credit note wording just for 0. Text without placeholders
    // passes through unchanged.
    const bool uk = c.country == 2;
    text.replace(QLatin1String("{tax}"), c.taxName());
    text.replace(QLatin1String("{TaxInvoice}"), uk ? QStringLiteral("VAT Invoice") : QStringLiteral("Tax Invoice"));
    text.replace(QLatin1String("{DraftInvoice}"),
                 uk ? QStringLiteral("Draft VAT Invoice") : QStringLiteral("Draft Invoice"));
    text.replace(QLatin1String("{CreditNote}"),
                 c.country == 0 ? QStringLiteral("Adjustment Note") : QStringLiteral("Credit Note"));
    text.replace(QLatin1String("{company}"), c.sys.Company().Company_Name.text());
    return text;
}

// Captions of the four periods, newest first, without the leading Total Due column that the caller
// adds. Countries 0 and 1 count days, in steps of 30 and 14.
QStringList agingCaptions(quint8 country)
{
    switch (country) {
    case 0:
        return {"1-30 Days", "31-60 Days", "61-90 Days", "91+ Days"};
    case 1:
        return {"1-14 Days", "15-28 Days", "29-42 Days", "43+ Days"};
    // Calendar months counted back from the statement date, so these hold just for a statement
    // dated in May 2024. The plus sign marks that the last month also takes what is older.
    default:
        return {"May 2024", "Apr 2024", "Mar 2024", "Feb 2024 +"};
    }
}

// One row of the table-driven test: how to make the record, which texts must appear and which must
// not. The texts may hold the placeholders that forCountry fills in.
struct DocumentCase
{
    const char* name;
    // The company is a parameter rather than a capture, so the same case can run against a fresh
    // company for each country.
    std::function<OutputRecord(DocumentCompany&)> make;
    QStringList expected;
    QStringList absent;
    // Unlike the two lists, this text is checked both ways: it must appear for country 0 and must
    // be missing for the others. Null means no such check. The next field does the same for
    // country 2.
    const char* australiaOnly = nullptr;
    const char* ukOnly = nullptr;
};

const QList<DocumentCase>& documentCases()
{
    // Built once and shared by the countries, so a case must keep no state between runs. The
    // explicit return type of each lambda lets the different record pointers convert to an
    // OutputRecord.
    static const QList<DocumentCase> cases = {
        {"draft invoice",
         [](DocumentCompany& c) -> OutputRecord { return c.invoice(c.acme, d(20, 5, 2024), tileLines(), true); },
         {"{DraftInvoice}", "Draft", "Acme Builders", "PO Box 77", "Ceramic floor tile 300 mm", "TILE-300",
          "Sub Total", "Plus {tax}"},
         {"REMITTANCE ADVICE", "Copy Only", "VOID"}},
        {"numbered invoice",
         [](DocumentCompany& c) -> OutputRecord { return c.invoice(c.acme, d(20, 5, 2024), tileLines()); },
         {"{TaxInvoice}", "Invoice No", "Total Amount Payable", "REMITTANCE ADVICE", "Account No:",
          "Trading Account", "Reference:", "ACME", "20-May-24", "19-Jun-24"},
         {"Draft", "Copy Only", "VOID"},
         "BSB:",
         "Time of Supply"},
        {"printed copy",
         [](DocumentCompany& c) -> OutputRecord {
             Invoice_Header_Rec* inv = c.invoice(c.acme, d(20, 5, 2024), tileLines());
             // The same invoice as in the case before, but marked as already printed; that flag
             // alone brings the copy notice.
             inv->Printed = true;
             return inv;
         },
         {"{TaxInvoice}", "*** Copy Only ***"},
         {"VOID"}},
        {"void invoice",
         [](DocumentCompany& c) -> OutputRecord {
             Invoice_Header_Rec* inv = c.invoice(c.acme, d(20, 5, 2024), tileLines());
             inv->DateVoided = d(22, 5, 2024);
             // Printed is set as well, so the case shows that a void invoice carries the void
             // notice instead of the copy notice.
             inv->Printed = true;
             return inv;
         },
         {"*** VOID ***", "VOID"},
         {"Copy Only"}},
        {"cash sale",
         [](DocumentCompany& c) -> OutputRecord { return c.cashSale(d(21, 5, 2024), tileLines(), kEftpos); },
         {"{TaxInvoice}", "(Cash Sale)", "CASH SALE", "RECEIPT", "Paid By", "EFTPOS", "Payment Received"},
         {"REMITTANCE ADVICE", "Account No:", "Draft"}},
        {"part-paid invoice with settlement-discount terms",
         [](DocumentCompany& c) -> OutputRecord {
             Invoice_Header_Rec* inv = c.invoice(c.acme, d(20, 5, 2024), tileLines(), false, c.twoPercent);
             // The payment is written straight into the record, not posted, so the balances on the
             // next line have to be brought into step by hand. With 50.00 already paid, the
             // early-payment offer must vanish although the terms still grant it.
             inv->Payment_Received = 5000;
             inv->Balance_Payable = inv->Balance = inv->Invoice_Total - 5000;
             return inv;
         },
         {"Payment Received", "Total Due", "REMITTANCE ADVICE"},
         {"if received", "if paid within"}},
        {"invoice with a settlement discount",
         [](DocumentCompany& c) -> OutputRecord {
             // The 2 % terms run for seven days, so an invoice of 20 May offers the discount until
             // 27 May.
             return c.invoice(c.acme, d(20, 5, 2024), tileLines(), false, c.twoPercent);
         },
         {"if received", "27-May-24", "if paid within 7 days", "(includes {tax} of"},
         {"Payment Received"}},
        {"credit-only receipt",
         [](DocumentCompany& c) -> OutputRecord {
             Credit_Note_Header_Rec* note = c.creditNote(c.acme, d(10, 5, 2024), tileLines().mid(1, 1));
             // The credit note is allocated with a negative amount and no money is received.
             // Nothing was paid against an invoice, so the invoice columns must be missing and
             // only the credit table remains.
             return c.receipt(c.acme, d(24, 5, 2024), {{note->LRN, -note->Credit_Note_Total}}, 0, 0);
         },
         {"Receipt", "Credit Note No", "Credit Note Date", "Credited", "10-May-24", "Receipt Total"},
         {"Invoice No", "Invoice Amount", "Refund"}},
        {"quote",
         [](DocumentCompany& c) -> OutputRecord { return c.quote(c.acme, d(2, 5, 2024), tileLines(), 7); },
         {"Quotation", "Quote No", "Valid Until", "01-Jun-24", "Total Quoted Amount", "Amount if paid within"},
         {"REMITTANCE ADVICE", "Draft"}},
        {"credit note",
         [](DocumentCompany& c) -> OutputRecord { return c.creditNote(c.acme, d(10, 5, 2024), tileLines()); },
         {"{CreditNote}", "Credit Note No", "Total Amount Credited", "Sub Total"},
         {"REMITTANCE ADVICE"}},
    };
    return cases;
}

} // namespace

class DocumentsOfACountry : public ::testing::TestWithParam<int>
{
};

TEST_P(DocumentsOfACountry, EachDocumentCaseRendersWithItsTexts)
{
    for (const DocumentCase& dc : documentCases()) {
        // A new company for each case keeps records and numbers of one case out of the next. It is
        // declared before the record because the record points to data the company holds.
        DocumentCompany c{quint8(GetParam())};
        const OutputRecord record = dc.make(c);
        const auto out = renderDocument(record);
        const QString text = out->text();
        // Without this stop the checks for absent texts would pass on an empty page. A fatal
        // assertion also ends the loop, so later cases are not run for this country.
        ASSERT_FALSE(text.isEmpty()) << dc.name;
        EXPECT_TRUE(text.contains(forCountry(QStringLiteral("{company}"), c))) << dc.name;
        for (const QString& want : dc.expected) {
            const QString w = forCountry(want, c);
            EXPECT_TRUE(text.contains(w)) << dc.name << ": " << w.toStdString() << "\n" << text.toStdString();
        }
        // The trailing underscore is needed because "not" is an operator word in C++ and cannot be
        // a variable name.
        for (const QString& not_ : dc.absent)
            EXPECT_FALSE(text.contains(forCountry(not_, c))) << dc.name << ": " << not_.toStdString();
        if (dc.australiaOnly) {
            EXPECT_EQ(text.contains(QLatin1String(dc.australiaOnly)), c.country == 0) << dc.name;
        }
        if (dc.ukOnly) {
            EXPECT_EQ(text.contains(QLatin1String(dc.ukOnly)), c.country == 2) << dc.name;
        }
    }
}

// Five invoices of 100.00 less a receipt of 40.00 leave 460.00 owing. Seen from the statement date
// of 31 May, the invoices are 111, 67, 35, 19 and 3 days old, so at least one falls in each period
// of 30 days, of 14 days and of a calendar month.
TEST_P(DocumentsOfACountry, StatementAcrossEveryAgingPeriod)
{
    DocumentCompany c{quint8(GetParam())};
    const QList<DocumentLineSpec> one = {{QString(), QStringLiteral("Tiling work"), 10000, QString(), 10000,
                                  QStringLiteral("Z")}};
    for (const Date day : {d(10, 2, 2024), d(25, 3, 2024), d(26, 4, 2024), d(12, 5, 2024), d(28, 5, 2024)})
        c.invoice(c.acme, day, one);
    // Relies on the first invoice posted getting LRN 1, which is the one of 10 February. The
    // receipt pays just 40.00 of it, so the oldest period still shows 60.00.
    Invoice_Header_Rec* first = c.sys.Invoices().FindByLRN(1);
    c.receipt(c.acme, d(15, 5, 2024), {{first->LRN, 4000}}, 4, 4000);
    // The first date is the statement's own and the second is the start of its period; what lies
    // before 1 May is summed up in the brought forward row.
    Ledger_Rec* statement = c.statement(c.acme, d(31, 5, 2024), d(1, 5, 2024));

    MergeData data;
    ASSERT_TRUE(BuildMergeData(TDocument(statement), data));
    // Items2 depends on the kind of document: here it holds the aging periods, on a receipt the
    // credit notes. Each aging period is a column with its amount in the first row.
    const MergeTable* aging = data.table(MergeTableId::Items2);
    ASSERT_TRUE(aging);
    QStringList captions;
    QStringList amounts;
    for (const MergeColumn& col : aging->columns) {
        captions << col.caption;
        amounts << col.rows.value(0).trimmed();
    }
    EXPECT_EQ(captions, QStringList{"Total Due"} + agingCaptions(c.country));
    const QString symbol = c.country == 2 ? QStringLiteral("£") : QStringLiteral("$");
    // Something is owed in every period.
    for (int i = 1; i < amounts.size(); ++i)
        EXPECT_NE(amounts[i], symbol + "0.00") << amounts.join(u'|').toStdString();
    // Column 0 is the total, which is why the loop above starts at 1.
    EXPECT_EQ(amounts[0], symbol + "460.00");

    const MergeTable* period = data.table(MergeTableId::Items);
    ASSERT_TRUE(period);
    ASSERT_EQ(period->columns.size(), 5);
    // The running balance goes from 300.00 to 400.00 with Invoice 4, to 360.00 with the receipt
    // and to 460.00 with Invoice 5. Rows are in date order, with invoices and receipts mixed.
    EXPECT_EQ(period->columns[1].rows,
              (QStringList{"Brought forward", "Invoice 4", "Receipt 1", "Invoice 5", "Closing Balance"}));
    EXPECT_EQ(period->columns[4].rows.first().trimmed(), symbol + "300.00"); // three invoices before May
    EXPECT_EQ(period->columns[4].rows.last().trimmed(), symbol + "460.00");
    // Widths are in ten-thousandths of the table, so five equal columns take 2000 each.
    for (const MergeColumn& col : period->columns)
        EXPECT_EQ(col.width, 2000);

    // The same statement is rendered as well, to show that the merged tables reach the page.
    const auto out = renderDocument(statement);
    const QString text = out->text();
    for (const QString& want : QStringList{"Statement", "Brought forward", "Closing Balance", "Invoice 5",
                                           "REMITTANCE ADVICE", "Amount Payable", "Total Due"} +
                                   agingCaptions(c.country))
        EXPECT_TRUE(text.contains(want)) << want.toStdString() << "\n" << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(AustraliaNewZealandUnitedKingdom, DocumentsOfACountry, ::testing::Values(0, 1, 2));

TEST(DocumentData, ThreePageInvoiceHasTheHeaderFromPageTwoAndTheSlipOnTheLastPage)
{
    DocumentCompany c(0);
    QList<DocumentLineSpec> lines;
    // Gives the codes HT001 to HT075 with quantities from 1 to 7. The number of lines is what
    // makes three pages, so a change to the line count or the layout of the default style can
    // break the page checks below.
    for (int i = 1; i <= 75; ++i)
        lines.append({QStringLiteral("HT%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Wall tile, batch %1").arg(i),
                      10000 * (i % 7 + 1), QStringLiteral("box"), 1250, QStringLiteral("S")});
    Invoice_Header_Rec* inv = c.invoice(c.acme, d(20, 5, 2024), lines);
    const auto out = renderDocument(inv);
    ASSERT_EQ(out->pages(), 3);
    for (int page = 1; page <= 3; ++page) {
        const QString text = out->text(page);
        // Comparing two booleans checks presence and absence at once: the continuation mark must
        // be on pages 2 and 3 and must not be on page 1.
        EXPECT_EQ(text.contains(QStringLiteral("(continued)")), page > 1) << page;
        EXPECT_EQ(text.contains(QStringLiteral("REMITTANCE ADVICE")), page == 3) << page;
    }
    EXPECT_TRUE(out->text(1).contains(QStringLiteral("HT001")));
    // The last item may end on either page, since the totals and the slip can fill the third page
    // without any items.
    EXPECT_TRUE(out->text(2).contains(QStringLiteral("HT075")) || out->text(3).contains(QStringLiteral("HT075")));
    EXPECT_TRUE(out->text(3).contains(QStringLiteral("Total Amount Payable")));
}

TEST(DocumentData, ItemColumnsFollowTheLinesAndTheMasks)
{
    DocumentCompany c(0);
    // Returns an empty list when there is no items table, so a missing table shows up as a failed
    // comparison and not as a crash.
    const auto columnsOf = [](const MergeData& data) {
        QStringList captions;
        if (const MergeTable* t = data.table(MergeTableId::Items))
            for (const MergeColumn& col : t->columns)
                captions << col.caption;
        return captions;
    };
    // Looks a column up by field number instead of position, since positions shift as columns come
    // and go. In the checks below 50 is the quantity, 54 the discount, 56 the tax code and 57 the
    // tax rate. The table itself must exist; a missing column gives an empty list.
    const auto cellsOf = [](const MergeData& data, int field) {
        const MergeTable* t = data.table(MergeTableId::Items);
        for (const MergeColumn& col : t->columns)
            if (col.fieldNumber == field)
                return col.rows;
        return QStringList();
    };

    // Codes, two tax categories: every column but the discount.
    Invoice_Header_Rec* tiles = c.invoice(c.acme, d(20, 5, 2024), tileLines());
    MergeData data;
    ASSERT_TRUE(BuildMergeData(TDocument(tiles), DocumentMasks{}, data));
    EXPECT_EQ(columnsOf(data), (QStringList{"Code", "Description", "Qty", "Price", "GST", "Total"}));
    EXPECT_EQ(cellsOf(data, 50), (QStringList{"12.5 box", "2", "1"}));
    EXPECT_EQ(cellsOf(data, 56), (QStringList{"S", "S", "Z"}));
    // A mixed invoice says what its tax codes mean.
    EXPECT_EQ(data.texts.value(TaxLegendField), QStringList{"GST codes: S = GST 10%, Z = GST free"});

    DocumentMasks masks;
    masks.hideItemCodes = true;
    masks.hideItemAmounts = true;
    // The same MergeData is filled again. The legend from the previous build must be gone, which
    // shows that a build replaces old contents and the caller need not clear them. Hiding the
    // amounts also takes away the tax column that the legend explains.
    ASSERT_TRUE(BuildMergeData(TDocument(tiles), masks, data));
    EXPECT_EQ(columnsOf(data), (QStringList{"Description", "Qty"}));
    EXPECT_FALSE(data.texts.contains(TaxLegendField));
    // Start from fresh masks, otherwise the two set above would still apply.
    masks = DocumentMasks{};
    masks.hideQuantities = true;
    ASSERT_TRUE(BuildMergeData(TDocument(tiles), masks, data));
    // Hiding quantities removes the price column too, while the line totals stay.
    EXPECT_EQ(columnsOf(data), (QStringList{"Code", "Description", "GST", "Total"}));

    // No codes, one category, a discount; a long quantity puts its unit on a
    // line of its own; a description-only line keeps blank cells.
    Quote_Header_Rec* quote =
        c.quote(c.acme, d(2, 5, 2024),
                {{QString(), QStringLiteral("Slate paver"), 1232500, QStringLiteral("m2"), 3900, QStringLiteral("S"), 5000},
                 {QString(), QStringLiteral("Laid on a sand bed"), 0, QString(), 0, QStringLiteral("S")}},
                3);
    // The quote has just S lines, so the tax column is dropped. Its discount of 5000 prints as 5%,
    // so discounts are held in thousandths of a percent. Blank cells hold one space, not an empty
    // string.
    ASSERT_TRUE(BuildMergeData(TDocument(quote), DocumentMasks{}, data));
    EXPECT_EQ(columnsOf(data), (QStringList{"Description", "Qty", "Price", "Discount", "Total"}));
    EXPECT_EQ(cellsOf(data, 50), (QStringList{"123.25\nm2", " "}));
    EXPECT_EQ(cellsOf(data, 54), (QStringList{"5%", " "}));
    EXPECT_EQ(cellsOf(data, 52).last(), " ");

    // A United Kingdom invoice shows the rate of every line.
    DocumentCompany uk(2);
    ASSERT_TRUE(BuildMergeData(TDocument(uk.invoice(uk.acme, d(20, 5, 2024), tileLines())), DocumentMasks{}, data));
    EXPECT_EQ(columnsOf(data), (QStringList{"Code", "Description", "Qty", "Price", "VAT", "VAT %", "Total"}));
    EXPECT_EQ(cellsOf(data, 57), (QStringList{"20.00", "20.00", "0.00"}));

    // A credit note that carries no tax has no tax and no total column.
    Credit_Note_Header_Rec* note = c.creditNote(c.acme, d(10, 5, 2024), tileLines());
    // The company itself stays registered; the flag on the note is enough to remove the tax.
    note->GST_Registered = false;
    ASSERT_TRUE(BuildMergeData(TDocument(note), DocumentMasks{}, data));
    EXPECT_EQ(columnsOf(data), (QStringList{"Code", "Description", "Qty", "Price"}));
}

TEST(DocumentData, TotalsRowsFollowTaxRegistrationAndPrices)
{
    DocumentCompany c(0);
    // Lists the captions in row order and marks bold ones with [b], so one comparison covers
    // wording, order and emphasis.
    const auto totalsOf = [](const MergeData& data) {
        QStringList rows;
        for (const MergeTotal& t : data.table(MergeTableId::Totals)->totals)
            rows << t.caption + (t.bold ? QStringLiteral(" [b]") : QString());
        return rows;
    };
    MergeData data;
    Invoice_Header_Rec* inv = c.invoice(c.acme, d(20, 5, 2024), tileLines());
    ASSERT_TRUE(BuildMergeData(TDocument(inv), data));
    EXPECT_EQ(totalsOf(data), (QStringList{"Sub Total", "Plus GST", "Total Amount Payable [b]"}));
    EXPECT_TRUE(data.table(MergeTableId::Totals)->tableFlag);

    // With tax included in the prices the payable total comes first and the tax follows as
    // information, so there is no sub total to add it to.
    inv->GST_Inclusive = true;
    ASSERT_TRUE(BuildMergeData(TDocument(inv), data));
    EXPECT_EQ(totalsOf(data), (QStringList{"Total Amount Payable [b]", "Includes GST of"}));

    // Settlement discount: 2 % of the total, the date seven days on.
    inv->GST_Inclusive = false;
    inv->Payment_Terms = c.twoPercent;
    ASSERT_TRUE(BuildMergeData(TDocument(inv), data));
    // A reference into data, valid until the next build replaces the tables.
    const MergeTotal& last = data.table(MergeTableId::Totals)->totals.last();
    // Adding 50 before the whole-number division rounds half a cent up: for a total of 100.25 the
    // sum is 10025 * 2 + 50 = 20100, which gives a discount of 2.01.
    const Money discounted = inv->Invoice_Total - (inv->Invoice_Total * 2 + 50) / 100;
    EXPECT_EQ(last.value, FormatMoney(c.sys.Company(), MoneyMask, true, discounted, true).trimmed());
    EXPECT_TRUE(last.caption.startsWith(QStringLiteral("Total Amount Payable if paid within 7 days")));
    EXPECT_EQ(data.fieldText(MergeFieldRef{30, false, {}}), QStringLiteral("Amount Payable if received\nby 27-May-24"));

    // A company outside tax with a credit note without tax: one row.
    c.sys.Company().GST_Registered = false;
    // Takes just the untaxed delivery line, so the lines carry no tax either.
    Credit_Note_Header_Rec* note = c.creditNote(c.acme, d(10, 5, 2024), tileLines().mid(2, 1));
    note->GST_Registered = false;
    ASSERT_TRUE(BuildMergeData(TDocument(note), data));
    EXPECT_EQ(totalsOf(data), (QStringList{"Total Amount Credited [b]"}));
}

TEST(DocumentData, StatementWithoutMovementsAndInCredit)
{
    DocumentCompany c(1);
    c.sys.Company().Preferred_Aging_Period = AgingSevenDays;
    // The credit is dated before the period starts on 1 May, so it shows up in the brought forward
    // balance and not as a movement. It also leaves the customer in credit.
    c.creditNote(c.acme, d(2, 4, 2024), tileLines().mid(2, 1));
    Ledger_Rec* statement = c.statement(c.acme, d(31, 5, 2024), d(1, 5, 2024));
    MergeData data;
    ASSERT_TRUE(BuildMergeData(TDocument(statement), data));
    EXPECT_EQ(data.table(MergeTableId::Items)->columns[1].rows,
              (QStringList{"Brought forward", "Closing Balance"}));
    QStringList captions;
    for (const MergeColumn& col : data.table(MergeTableId::Items2)->columns)
        captions << col.caption;
    // Country 1 has periods of 14 days in the other statement test; the company's own setting
    // makes them 7 days here.
    EXPECT_EQ(captions, (QStringList{"Total Due", "1-7 Days", "8-14 Days", "15-21 Days", "22+ Days"}));
    EXPECT_EQ(data.fieldText(MergeFieldRef{44, false, {}}), QStringLiteral("NO PAYMENT DUE - ACCOUNT IN CREDIT"));
    const MergeTable* footer = data.table(MergeTableId::Footer);
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->columns.last().rows.first(), QStringLiteral("No payment due"));
    // The slip stays even when nothing is due and says so; it is the company setting below that
    // removes it, along with the footer table.
    EXPECT_TRUE(data.mergeFlags.remittance);

    c.sys.Company().Show_Remittance = false;
    ASSERT_TRUE(BuildMergeData(TDocument(statement), data));
    EXPECT_FALSE(data.table(MergeTableId::Footer));
    EXPECT_FALSE(data.mergeFlags.remittance);
}

TEST(DocumentData, ReceiptTablesHaveFixedWidthsAndARefundIsNamedSo)
{
    DocumentCompany c(0);
    Invoice_Header_Rec* inv = c.invoice(c.acme, d(2, 5, 2024), tileLines());
    Credit_Note_Header_Rec* note = c.creditNote(c.acme, d(3, 5, 2024), tileLines().mid(1, 1));
    // The allocations add up to the money received: 100.00 - 20.00 + 5.00 = 85.00. The negative
    // one goes to the credits table, where it is shown as a positive amount. No invoice has LRN
    // 999, so that row gets a dash for its number.
    Receipt_Header_Rec* r = c.receipt(c.acme, d(9, 5, 2024), {{inv->LRN, 10000}, {note->LRN, -2000}, {999, 500}},
                                      kEftpos, 8500);
    r->First_Line->Discount_Amount = 150;
    MergeData data;
    ASSERT_TRUE(BuildMergeData(TDocument(r), data));
    const MergeTable* paid = data.table(MergeTableId::Items);
    const MergeTable* credits = data.table(MergeTableId::Items2);
    ASSERT_TRUE(paid && credits);
    QList<int> widths;
    for (const MergeColumn& col : paid->columns)
        widths << col.width;
    EXPECT_EQ(widths, (QList<int>{2100, 2100, 2400, 1300, 2200}));
    // The width of the last column is also passed on through the flags, and both must agree.
    EXPECT_EQ(data.mergeFlags.amountColumnWidth, 2200);
    EXPECT_EQ(paid->columns[0].rows, (QStringList{"1", "-"})); // the missing invoice
    EXPECT_EQ(credits->columns.last().rows.first().trimmed(), QStringLiteral("$20.00"));
    EXPECT_EQ(data.fieldText(MergeFieldRef{27, false, {}}), QStringLiteral("Receipt"));

    // The sign of the amount received turns the same record into a refund. The heading and the
    // total caption change, and the amount is printed without its minus sign.
    r->Total_Amount_Received = -3000;
    ASSERT_TRUE(BuildMergeData(TDocument(r), data));
    EXPECT_EQ(data.fieldText(MergeFieldRef{27, false, {}}), QStringLiteral("Refund"));
    EXPECT_EQ(data.fieldText(MergeFieldRef{41, false, {}}).trimmed(), QStringLiteral("$30.00"));
    EXPECT_EQ(data.table(MergeTableId::Totals)->totals.first().caption, QStringLiteral("Refund Total"));
}

TEST(DocumentData, AReceiptNamesTheOpeningBalanceItPaidAndLeavesNoCreditForIt)
{
    // Paying an opening balance of 250.00 and 750.00 of an invoice, with and
    // without money left over as credit.
    struct Case
    {
        Money received;
        QStringList totals;
    };
    // 250.00 of opening balance and 750.00 of the invoice use up exactly 1000.00, so the first
    // case leaves nothing over. Receiving 1040.00 leaves 40.00 as credit.
    const Case cases[] = {
        {100000, {"Receipt Total"}},
        {104000, {"Receipt Total", "Credit remaining"}},
    };
    for (const Case& k : cases) {
        DocumentCompany c(0);
        // A reference, so the opening balance is set on the customer record the posting will read.
        // It has to be set before PostReceipt.
        Customer_Rec& customer = c.sys.Customers().FindByLRN(c.acme)->Rec;
        customer.Opening_Balance_Date = d(1, 4, 2024);
        customer.Opening_Balance = 25000;
        Invoice_Header_Rec* inv = c.invoice(c.acme, d(2, 5, 2024), tileLines());
        // The invoice must owe more than the 750.00 paid against it. The lines come to 706.15, and
        // 10 % on the two taxed ones lifts that to about 770.77, so cheaper sample lines would
        // stop the test here.
        ASSERT_GT(inv->Balance, 75000);
        // Goes through the store's own posting instead of the company's receipt helper, so the
        // opening balance reaches the receipt the way PostReceipt records it.
        ReceiptPosting p;
        p.customer = c.acme;
        p.number = NextReceiptNumber(c.sys.Company(), c.sys.Receipts());
        p.date = d(9, 5, 2024);
        p.paymentMethod = kEftpos;
        p.received = k.received;
        p.invoices = {{inv->LRN, 75000, 0}};
        p.openingBalance = 25000;
        const PostedReceipt posted = PostReceipt(c.sys, p);

        MergeData data;
        ASSERT_TRUE(BuildMergeData(TDocument(posted.receipt), data));
        const MergeTable* paid = data.table(MergeTableId::Items);
        ASSERT_TRUE(paid);
        // The opening balance comes first and has a label in place of an invoice number; its date
        // is the customer's opening balance date, not the receipt date.
        EXPECT_EQ(paid->columns[0].rows, (QStringList{"Op Bal", QString::number(inv->Reference_No)})) << k.received;
        EXPECT_EQ(paid->columns[1].rows.first(), QStringLiteral("01-Apr-24"));
        QStringList amounts;
        for (const QString& text : paid->columns.last().rows)
            amounts << text.trimmed();
        EXPECT_EQ(amounts, (QStringList{"$250.00", "$750.00"})) << k.received;
        QStringList captions;
        QStringList values;
        for (const MergeTotal& total : data.table(MergeTableId::Totals)->totals) {
            captions << total.caption;
            values << total.value.trimmed();
        }
        EXPECT_EQ(captions, k.totals) << k.received;
        // The last total is the leftover credit just when the case expects a second row; otherwise
        // it is the receipt total.
        if (k.totals.size() > 1) {
            EXPECT_EQ(values.last(), QStringLiteral("$40.00"));
        }
    }
}

TEST(DocumentData, ColumnWidthsInProportionWithMinimumsAndEqualShares)
{
    TMergeTable table;
    // The call returns a reference to the new column, so its rows can be set at once. A text of
    // eight characters weighs 10, two more than its length.
    AddMergeColumn(table, QStringLiteral("A"), 48, 0).rows = {QString(8, u'x')};
    AddMergeColumn(table, QStringLiteral("B"), 49, 0).rows = {QString(8, u'x')};
    AddMergeColumn(table, QStringLiteral("C"), 50, 0).rows = {QString(8, u'x')};
    SizeMergeColumns(table, false);
    // 10 + 10 + 10 is below 60: the description column takes the rest.
    EXPECT_EQ(table.columns[0].width, 1666);
    EXPECT_EQ(table.columns[1].width, 6666);
    EXPECT_EQ(table.columns[2].width, 1666);

    table.columns[2].minimumWidth = 2500;
    SizeMergeColumns(table, false);
    EXPECT_EQ(table.columns[2].width, 2500);
    // The minimum pushes the sum to 10832, and the description gives up the extra 832. That leaves
    // it 5834, and the three columns fill 10000 exactly.
    EXPECT_EQ(table.columns[1].width, 6666 - (1666 + 6666 + 2500 - 10000));

    // A long text counts 18 characters and an amount column a ninth more.
    TMergeTable amounts;
    AddMergeColumn(amounts, QStringLiteral("Description"), 49, 0).rows = {QString(40, u'x')};
    AddMergeColumn(amounts, QStringLiteral("Total"), 55, 0).rows = {QString(18, u'9')};
    SizeMergeColumns(amounts, false);
    // 20 and 22 make 42: the description grows to 38 so that they make 60.
    EXPECT_EQ(amounts.columns[0].width, 6333);
    EXPECT_EQ(amounts.columns[1].width, 3666);
    for (int i = 0; i < 101; ++i)
        amounts.columns[1].rows.append(QStringLiteral("1"));
    // Both columns now have 102 rows, past both row limits, each of which makes the amount column
    // heavier by one.
    amounts.columns[0].rows = QStringList(102, QString(40, u'x'));
    SizeMergeColumns(amounts, false);
    // Over 10 and over 100 rows: 24 for the amount, the description 36.
    EXPECT_EQ(amounts.columns[1].width, 4000);
    EXPECT_EQ(amounts.columns[0].width, 6000);

    // The second argument asks for equal shares and ignores the contents: 10000 over two columns.
    SizeMergeColumns(amounts, true);
    EXPECT_EQ(amounts.columns[0].width, 5000);
}

TEST(DocumentData, EveryNameOfTheFieldMenuReachesItsOwnField)
{
    // Round trip for the menu: the name of each number from 1 up must parse back to that number. A
    // new field whose name is caught by a keyword rule for another field fails here.
    for (int number = 1; number < MergeFieldCount; ++number) {
        TMergeField field;
        ParseMergeField(MergeFieldName(number), QStringLiteral("GST"), field);
        EXPECT_EQ(field.number, number) << MergeFieldName(number).toStdString();
    }
    // Names the keyword rules map keep their numbers.
    TMergeField field;
    ParseMergeField(QStringLiteral("Company Bank Name"), QStringLiteral("GST"), field);
    EXPECT_EQ(field.number, 1);
    ParseMergeField(QStringLiteral("Credit Tax Code"), QStringLiteral("GST"), field);
    EXPECT_EQ(field.number, 48);
    // The word Credit does not choose another number; it sets a flag beside it.
    EXPECT_TRUE(field.credit);

    // And through the merge, in a template with several item fields in one
    // row: each field shows its own value, and a one-line invoice keeps the
    // row.
    RichDocument style;
    // The template has a heading row and one row of item fields, which the merge repeats for each
    // invoice line. The sentence after the table places two fields side by side with no space
    // between them.
    ASSERT_TRUE(ReadRtf(qmtest::rtfDocument(
                            qmtest::rtfRow({"Code", "Tax", "Total"}, true) +
                            qmtest::rtfRow({qmtest::rtfField("Item Code"), qmtest::rtfField("Item Tax Code"),
                                            qmtest::rtfField("Item Total")}) +
                            "Pay to " + qmtest::rtfField("Company Bank Account Name") + " (" +
                            qmtest::rtfField("Document Tax Type") + qmtest::rtfField("Document Type") + ")\\par"),
                        style));
    // Looks just at the direct children of the root frame and gives null when none is a table. The
    // table belongs to the merged document, so that document must outlive the pointer; this is why
    // the merges below are kept in named variables.
    const auto firstTable = [](const MergedDocument& merged) -> QTextTable* {
        for (QTextFrame* f : merged.document.body()->rootFrame()->childFrames())
            if (auto* table = qobject_cast<QTextTable*>(f))
                return table;
        return nullptr;
    };
    DocumentCompany c(0);
    MergeData data;
    ASSERT_TRUE(BuildMergeData(TDocument(c.invoice(c.acme, d(20, 5, 2024), tileLines())), data));
    const MergedDocument three = MergeTemplate(style, data);
    const QString text = three.document.body()->toPlainText();
    // For this invoice the two adjoining type fields together print just one word.
    EXPECT_TRUE(text.contains(QStringLiteral("Pay to Trading Account (Invoice)"))) << text.toStdString();
    QTextTable* table = firstTable(three);
    ASSERT_TRUE(table);
    // One heading row and three item rows.
    ASSERT_EQ(table->rows(), 4);
    EXPECT_EQ(qmtest::cellText(table, 1, 0), QStringLiteral("TILE-300"));
    EXPECT_EQ(qmtest::cellText(table, 1, 1), QStringLiteral("S"));
    EXPECT_EQ(qmtest::cellText(table, 3, 1), QStringLiteral("Z"));
    EXPECT_EQ(qmtest::cellText(table, 3, 2).trimmed(), QStringLiteral("$60.00"));

    // A single line is a case of its own, since the item row must stay and not be taken for an
    // empty one. 2 at 19.95 gives the 39.90 checked below, without tax.
    ASSERT_TRUE(BuildMergeData(TDocument(c.invoice(c.acme, d(20, 5, 2024), tileLines().mid(1, 1))), data));
    const MergedDocument one = MergeTemplate(style, data);
    table = firstTable(one);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows(), 2);
    EXPECT_EQ(qmtest::cellText(table, 1, 0), QStringLiteral("GROUT"));
    EXPECT_EQ(qmtest::cellText(table, 1, 2).trimmed(), QStringLiteral("$39.90"));
}

TEST(DocumentData, NothingToMergeForOtherRecords)
{
    DocumentCompany c(0);
    MergeData data;
    // Put there to show that a build that fails still clears old contents, so a caller does not
    // print the previous document's text.
    data.setText(1, QStringLiteral("left over"));
    EXPECT_FALSE(BuildMergeData(TDocument(), data));
    EXPECT_TRUE(data.texts.isEmpty());
    Ledger_Rec* letter = c.entry(c.acme, d(1, 5, 2024), ldLetter, 1, 1, 0);
    EXPECT_FALSE(BuildMergeData(TDocument(letter), data));
    QTemporaryDir dir;
    QString error;
    // The style is that of an invoice, so a usable layout is at hand and the failure comes from
    // the letter having nothing to merge. The reason must be reported in the error text.
    EXPECT_FALSE(WriteDocumentPdf(TDocument(letter), BuildDefaultStyle(kInvoiceType, QLatin1String(kDefaultStyleName)),
                                  dir.filePath(QStringLiteral("x.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The fixture supplies the runtime whose application settings hold the address choices.
class DocumentAddressChoice : public qmtest::StyleFixture
{
};

TEST_F(DocumentAddressChoice, DocumentAddressFollowsTheChoiceOfItsType)
{
    DocumentCompany c(0);
    Invoice_Header_Rec* inv = c.invoice(c.acme, d(20, 5, 2024), tileLines());
    // Builds new merge data on each call, so each call sees the choice as it stands then. The
    // comma at the end of the field name asks for the address on one line, its parts joined by
    // commas.
    const auto address = [&inv]() {
        MergeData data;
        EXPECT_TRUE(BuildMergeData(TDocument(inv), data));
        return data.fieldText(data.parseField(QStringLiteral("Document Address,")));
    };
    EXPECT_EQ(AddressChoice(dtInvoice), 0);
    EXPECT_EQ(address(), QStringLiteral("PO Box 77, Riverside"));

    SetAddressChoice(dtInvoice, 1);
    // The choice is stored as a word, not a number: 0 is Mailing and 1 is Street.
    EXPECT_EQ(runtime.applicationSettings().Last_Invoice_Address, QStringLiteral("Street"));
    EXPECT_EQ(AddressChoice(dtInvoice), 1);
    EXPECT_EQ(AddressChoice(dtQuote), 0); // each type keeps its own
    EXPECT_EQ(address(), QStringLiteral("8 Dock Road"));

    // Reading the word back ignores upper and lower case.
    runtime.applicationSettings().Last_Invoice_Address = QStringLiteral("STREET");
    EXPECT_EQ(AddressChoice(dtInvoice), 1);
    SetAddressChoice(dtInvoice, 0);
    EXPECT_EQ(runtime.applicationSettings().Last_Invoice_Address, QStringLiteral("Mailing"));
    EXPECT_EQ(address(), QStringLiteral("PO Box 77, Riverside"));
    // A number outside the known choices stores an empty word and does not keep the previous one.
    SetAddressChoice(dtInvoice, 5);
    EXPECT_TRUE(runtime.applicationSettings().Last_Invoice_Address.isEmpty());
    EXPECT_EQ(AddressChoice(dtLetter), 0);
}

TEST(DocumentData, TheSharedContextIsFilledForTheViewerAndKeepsItsMasks)
{
    DocumentCompany c(0);
    TTemplates context;
    // Set before the record, to show that neither SetRecord nor the build resets the masks.
    context.hideItemCodes = true;
    context.SetRecord(c.invoice(c.acme, d(20, 5, 2024), tileLines(), false, c.twoPercent));
    MergeData data;
    ASSERT_TRUE(BuildMergeData(context, data));
    EXPECT_TRUE(context.HasItemCodes()); // the lines have codes, though they are hidden
    EXPECT_TRUE(context.HasTermsText());
    EXPECT_TRUE(context.HasDocumentFooter());
    EXPECT_TRUE(context.hideItemCodes);
    EXPECT_EQ(data.table(MergeTableId::Items)->columns.first().caption, QStringLiteral("Description"));

    // A plain document handed over takes the masks of the context it is.
    const TDocument& asDocument = context;
    // Just the static type is plain here. The build recognises the context behind the reference
    // and still hides the codes, though no masks are passed.
    ASSERT_TRUE(BuildMergeData(asDocument, data));
    EXPECT_EQ(data.table(MergeTableId::Items)->columns.first().caption, QStringLiteral("Description"));

    // After a record that cannot be merged, the flags and tables of the previous invoice must be
    // gone, or the viewer would offer options for a document it no longer shows.
    context.SetRecord(c.entry(c.acme, d(1, 5, 2024), ldLetter, 1, 1, 0));
    EXPECT_FALSE(BuildMergeData(context, data));
    EXPECT_FALSE(context.HasTermsText());
    EXPECT_FALSE(data.table(MergeTableId::Items));
}
