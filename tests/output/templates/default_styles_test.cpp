/*
 * These tests build the default document styles, pass them through RTF and check what ends up in
 * the finished PDF. The first test compares built and re-read styles and the merge fields they
 * hold. The others take sample data, change what the case needs, and hand it to render, which
 * merges it into a re-read style and writes a PDF. They then search the PDF's text for wording
 * that must or must not be there, so layout is judged by text and page number and not by position.
 */
#include "output/templates/default_styles.h"
#include "output/templates/merge_fields.h"
#include "output/merge_samples.h"
#include "output/richtext/page_renderer.h"
#include "output/rich_text_support.h"
#include "output/richtext/rtf_reader.h"
#include "output/richtext/rtf_writer.h"
#include "output/templates/style_templates.h"
#include "output/templates/template_merge.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qm;

// A default style as a user's folder holds it: written and read back.
RichDocument shipped(int type, const QString& name)
{
    RichDocument doc;
    // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
    // function that returns a document. After a failed read the test carries on with whatever doc
    // holds.
    EXPECT_TRUE(ReadRtf(WriteRtf(BuildDefaultStyle(type, name)), doc));
    return doc;
}

// Keeps a PDF together with the temporary folder it lies in. The folder is deleted with this
// object, so text has to be read while it is still alive.
struct Rendered
{
    QTemporaryDir dir;
    QString pdf;
    int pages = 0;
    QString text(int page = 0) const { return qmtest::pdfText(pdf, page); }
};

// Runs the whole path for one style: RTF round trip, merge, page layout, PDF. The data is taken by
// non-const reference, and a logo given here stays in the caller's data afterwards. Without a logo
// the data's own logoFile is left as it was.
std::unique_ptr<Rendered> render(int type, const QString& style, MergeData& data, const QString& logo = QString())
{
    // QTemporaryDir cannot be copied, so the result lives on the heap. This also lets a test
    // assign a second render to the same variable, which deletes the first PDF.
    auto out = std::make_unique<Rendered>();
    if (!logo.isEmpty())
        data.mergeFlags.logoFile = logo;
    const MergedDocument m = MergeTemplate(shipped(type, style), data);
    // A copy, since the merge result is const; fold marks are switched on for all renders here,
    // whatever the merge asked for.
    PageDecorations deco = m.decorations;
    deco.foldMarks = true;
    // The slip goes in as a plain pointer that m still owns, so m has to outlive the renderer.
    const PageRenderer r(m.document, deco, m.slip.get());
    out->pdf = out->dir.filePath(QStringLiteral("document.pdf"));
    EXPECT_TRUE(r.writePdf(out->pdf));
    out->pages = r.pageCount();
    return out;
}

QString logoFile(const QTemporaryDir& dir)
{
    const QString name = dir.filePath(QStringLiteral("logo.png"));
    // A new QImage has undefined pixels until it is filled. The returned path is good only as long
    // as the caller keeps dir.
    QImage logo(360, 120, QImage::Format_RGB32);
    logo.fill(QColor(31, 56, 100));
    logo.save(name);
    return name;
}

TEST(DefaultStyles, EveryTypeHasItsStylesWrittenByOurWriter)
{
    for (const StyleTypeItem& t : ListStyleTypes()) {
        const QStringList names = DefaultStyleNames(t.type);
        // List equality also checks the order of the names, not just that both are there.
        EXPECT_EQ(names, (QStringList{"Bold Left logo", "Bold Right logo"}));
        for (const QString& name : names) {
            const RichDocument built = BuildDefaultStyle(t.type, name);
            const RichDocument back = shipped(t.type, name);
            // Compared as descriptions in std::string form, so that a failure prints readable text
            // for both sides.
            EXPECT_EQ(qmtest::describe(back).toStdString(), qmtest::describe(built).toStdString())
                << t.name.toStdString() << " " << name.toStdString();
            QStringList fields;
            // The names come from the re-read document, so a field that got lost in the RTF would
            // be missed here.
            for (const MergeFieldInfo& f : MergeFieldsOf(back.body()))
                fields << f.name;
            EXPECT_TRUE(fields.contains(QStringLiteral("Company Logo")));
            EXPECT_TRUE(fields.contains(QStringLiteral("Document Name")));
            EXPECT_TRUE(fields.contains(QStringLiteral("Items")));
            // A statement passes with or without this field; the other types must have it.
            EXPECT_TRUE(fields.contains(QStringLiteral("Totals Amount")) || t.type == kStatementType);
            // Checked both ways: invoices and statements must have the bank field, and the
            // remaining types must not.
            EXPECT_EQ(fields.contains(QStringLiteral("Footer Bank Full")),
                      t.type == kInvoiceType || t.type == kStatementType);
        }
    }
    EXPECT_TRUE(DefaultStyleNames(6).isEmpty());
    // An unknown style name gives a document with an empty body, just as a type number without
    // default styles gives an empty list above.
    EXPECT_TRUE(IsEmptyStory(BuildDefaultStyle(kInvoiceType, QStringLiteral("Fancy")).body()));
}

TEST(DefaultStyles, InvoiceOfEachCountryShowsItsTaxNumberAndBankDetails)
{
    struct Case
    {
        qmtest::SampleCompany company;
        QString taxLine;
        bool bsb;
    };
    // The default sample company is the Australian case and the only one of the three that expects
    // a BSB.
    const Case cases[] = {{qmtest::SampleCompany(), QStringLiteral("ABN 53 004 085 616"), true},
                          {qmtest::newZealandCompany(), QStringLiteral("GST No 94-222-361"), false},
                          {qmtest::ukCompany(), QStringLiteral("VAT Reg No GB 284 1130 62"), false}};
    QTemporaryDir dir;
    const QString logo = logoFile(dir);
    for (const Case& c : cases) {
        MergeData d = qmtest::sampleInvoice(4, true, c.company);
        const auto out = render(kInvoiceType, QStringLiteral("Bold Left logo"), d, logo);
        ASSERT_EQ(out->pages, 1) << c.company.name.toStdString();
        const QString text = out->text();
        EXPECT_TRUE(text.contains(c.company.name));
        EXPECT_TRUE(text.contains(c.taxLine)) << c.taxLine.toStdString();
        // Outside Australia the title is built from the tax name: a taxName of "VAT" would need
        // "VAT Invoice".
        EXPECT_TRUE(text.contains(c.company.australia ? QStringLiteral("Tax Invoice") : c.company.taxName + QStringLiteral(" Invoice")));
        EXPECT_TRUE(text.contains(QStringLiteral("INVOICE TO")));
        EXPECT_TRUE(text.contains(QStringLiteral("Bayside Marine Services")));
        EXPECT_TRUE(text.contains(QStringLiteral("22 Mews Road")));
        EXPECT_TRUE(text.contains(QStringLiteral("Due Date")));
        // The code of the last of the four item lines. The long invoice further down ends its 100
        // lines at HS199 by the same count.
        EXPECT_TRUE(text.contains(QStringLiteral("HS103")));
        EXPECT_TRUE(text.contains(QStringLiteral("Total Amount Payable")));
        EXPECT_TRUE(text.contains(QStringLiteral("Payment within 30 days")));
        EXPECT_TRUE(text.contains(QStringLiteral("REMITTANCE ADVICE")));
        EXPECT_TRUE(text.contains(QStringLiteral("Account No:")));
        EXPECT_EQ(text.contains(QStringLiteral("BSB:")), c.bsb);
        EXPECT_FALSE(text.contains(QStringLiteral("[*]")));
        EXPECT_FALSE(text.contains(QStringLiteral("Copy Only")));
    }
}

// A company without an e-mail or bank details gets a footer and a slip
// without the separators and captions of what it lacks.
TEST(DefaultStyles, InvoiceLeavesOutTheSeparatorAndCaptionsOfWhatTheCompanyLacks)
{
    qmtest::SampleCompany bare;
    bare.email.clear();
    bare.bank.clear();
    bare.account.clear();
    bare.bsb.clear();
    MergeData d = qmtest::sampleInvoice(2, true, bare);
    d.setText(14, QString()); // no account name either
    auto out = render(kInvoiceType, QStringLiteral("Bold Left logo"), d);
    QString text = out->text();
    EXPECT_TRUE(text.contains(QStringLiteral("REMITTANCE ADVICE")));
    EXPECT_TRUE(text.contains(QStringLiteral("Cheques payable to the company above.")));
    EXPECT_FALSE(text.contains(QStringLiteral("direct deposit")));
    EXPECT_FALSE(text.contains(QStringLiteral("Bank details:")));
    EXPECT_FALSE(text.contains(QStringLiteral("Account No:")));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // A separator with nothing after it would leave a line ending in "|". Trimming keeps trailing
    // blanks from hiding it.
    for (const QString& line : lines)
        EXPECT_FALSE(line.trimmed().endsWith(QLatin1Char('|'))) << line.toStdString();

    // With them, the footer joins name and e-mail and the caption leads the
    // bank details.
    MergeData full = qmtest::sampleInvoice(2, true);
    out = render(kInvoiceType, QStringLiteral("Bold Left logo"), full);
    text = out->text();
    // The pattern allows any white space around the separator, line breaks included, as PDF text
    // need not keep the spacing of the style.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Harbour Supplies Pty Ltd\\s*\\|\\s*accounts@"))));
    EXPECT_TRUE(text.contains(QStringLiteral("Or pay by direct deposit:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Account No:")));
}

TEST(DefaultStyles, EachDocumentTypeRendersWithItsOwnParts)
{
    struct Case
    {
        int type;
        MergeData data;
        QStringList shown;
        QStringList absent;
    };
    // Receipts come twice: once with paid invoices and credits, once with credits alone, where the
    // heading and column captions of the invoices table must vanish too.
    Case cases[] = {
        {kQuoteType, qmtest::sampleQuote(),
         {QStringLiteral("Quotation"), QStringLiteral("QUOTATION FOR"), QStringLiteral("Valid Until"),
          QStringLiteral("Total Quoted Amount")},
         {QStringLiteral("REMITTANCE")}},
        {kCreditNoteType, qmtest::sampleCreditNote(),
         {QStringLiteral("Adjustment Note"), QStringLiteral("CREDIT TO"), QStringLiteral("Total Amount Credited"),
          QStringLiteral("Returned: one bilge pump")},
         {QStringLiteral("REMITTANCE"), QStringLiteral("Terms:")}},
        {kReceiptType, qmtest::sampleReceipt(false),
         {QStringLiteral("RECEIVED FROM"), QStringLiteral("Invoices paid"), QStringLiteral("1047"),
          QStringLiteral("Credits applied"), QStringLiteral("Credit Note No"), QStringLiteral("Receipt Total"),
          QStringLiteral("Deposit")},
         {QStringLiteral("REMITTANCE"), QStringLiteral("Notes:")}},
        {kReceiptType, qmtest::sampleReceipt(true),
         {QStringLiteral("Credits applied"), QStringLiteral("$412.50")},
         {QStringLiteral("Invoices paid"), QStringLiteral("Invoice Amount")}},
        {kStatementType, qmtest::sampleStatement(),
         {QStringLiteral("STATEMENT FOR"), QStringLiteral("Brought forward"), QStringLiteral("Closing Balance"),
          QStringLiteral("1-30 Days"), QStringLiteral("31-60 Days"), QStringLiteral("61-90 Days"),
          QStringLiteral("91+ Days"), QStringLiteral("Balance due: $2,115.40"), QStringLiteral("REMITTANCE ADVICE"),
          QStringLiteral("BSB:")},
         {QStringLiteral("Terms:")}},
    };
    // Not const, because render needs data it may change. Both styles of a type are rendered from
    // the same data.
    for (Case& c : cases) {
        for (const QString& style : DefaultStyleNames(c.type)) {
            const auto out = render(c.type, style, c.data);
            const QString text = out->text();
            for (const QString& s : c.shown)
                EXPECT_TRUE(text.contains(s)) << StyleTypeName(c.type).toStdString() << ": " << s.toStdString();
            for (const QString& s : c.absent)
                EXPECT_FALSE(text.contains(s)) << StyleTypeName(c.type).toStdString() << ": " << s.toStdString();
        }
    }
}

TEST(DefaultStyles, VoidCopyAndCashSaleInvoices)
{
    MergeData voided = qmtest::sampleInvoice(2, false);
    voided.mergeFlags.isVoid = true;
    auto out = render(kInvoiceType, QStringLiteral("Bold Left logo"), voided);
    EXPECT_TRUE(out->text().contains(QStringLiteral("*** VOID ***")));
    // Apart from the "*** VOID ***" line in the text, page 1's drawn text must begin with VOID.
    // The copy below has its own line but must not begin that way.
    EXPECT_TRUE(qmtest::pdfDrawnText(out->pdf, 1).startsWith(QStringLiteral("VOID")));

    MergeData copy = qmtest::sampleInvoice(2, false);
    copy.mergeFlags.copy = true;
    out = render(kInvoiceType, QStringLiteral("Bold Right logo"), copy);
    EXPECT_TRUE(out->text().contains(QStringLiteral("*** Copy Only ***")));
    EXPECT_FALSE(qmtest::pdfDrawnText(out->pdf, 1).startsWith(QStringLiteral("VOID")));

    // A paid cash sale carries its receipt as the slip, without bank details.
    MergeData cash = qmtest::sampleInvoice(2, false);
    cash.mergeFlags.paidCashSale = true;
    cash.setText(16, QStringLiteral("CASH SALE"));
    cash.setText(27, QStringLiteral("Tax Invoice \n(Cash Sale)"));
    cash.setText(44, QStringLiteral("RECEIPT"));
    // One value per column makes a single row. "EFTPOS" is set only here, so finding it in the PDF
    // shows that this table was printed.
    MergeTable footer;
    footer.columns = {qmtest::column(QStringLiteral("Invoice No"), 0, 2500, {QStringLiteral("1042")}),
                      qmtest::column(QStringLiteral("Date"), 0, 2500, {QStringLiteral("14-Mar-25")}),
                      qmtest::column(QStringLiteral("Payment Received"), 0, 2500, {QStringLiteral("$88.00")}),
                      qmtest::column(QStringLiteral("Paid By"), 0, 2500, {QStringLiteral("EFTPOS")})};
    cash.tables[MergeTableId::Footer] = footer;
    out = render(kInvoiceType, QStringLiteral("Bold Left logo"), cash);
    const QString text = out->text();
    EXPECT_TRUE(text.contains(QStringLiteral("(Cash Sale)")));
    EXPECT_TRUE(text.contains(QStringLiteral("RECEIPT")));
    EXPECT_TRUE(text.contains(QStringLiteral("EFTPOS")));
    EXPECT_FALSE(text.contains(QStringLiteral("Account No:")));
    EXPECT_FALSE(text.contains(QStringLiteral("Cheques payable")));
}

// A long invoice of wrapped lines, GST-free and taxed: no row is cut by a
// page break, every page says "Page x of y", and the legend explains the
// codes of the GST column.
TEST(DefaultStyles, MixedGstInvoiceKeepsWrappedRowsWholeNumbersItsPagesAndExplainsItsCodes)
{
    const int lines = 45;
    MergeData d = qmtest::sampleInvoice(lines, true);
    MergeTable& items = d.tables[MergeTableId::Items];
    QStringList codes;
    for (int i = 0; i < lines; ++i) {
        // arg fills both places, so row 7 runs from "Row7 start" to "end7.". The word after the
        // first number and the full stop after the second keep row 1 from matching row 10 or 11.
        items.columns[1].rows[i] = QStringLiteral("Row%1 start: marine rope twelve millimetre per metre, coiled and "
                                                  "whipped at both ends ready to fit, end%1.")
                                       .arg(i);
        // Rows 0, 3, 6 and so on are F, the rest G: 15 and 30 of the 45 rows.
        codes << (i % 3 ? QStringLiteral("G") : QStringLiteral("F"));
    }
    items.columns[1].width = 4200;
    // There is one code per item row, so the new column is as long as the others. Inserting at 4
    // leaves the description at index 1.
    items.columns.insert(4, qmtest::column(QStringLiteral("GST"), 56, 700, codes));
    d.setText(TaxLegendField, QStringLiteral("GST codes: F = GST free, G = GST 10%"));
    d.parser = [](const QString& name) {
        if (name == MergeFieldName(TaxLegendField))
            return MergeFieldRef{TaxLegendField, false, QString()};
        return qmtest::standInParse(name);
    };
    const auto out = render(kInvoiceType, QStringLiteral("Bold Left logo"), d);
    // With a single page there would be no page break to test.
    ASSERT_GE(out->pages, 2);
    QStringList pages;
    for (int page = 1; page <= out->pages; ++page) {
        pages << out->text(page);
        EXPECT_TRUE(pages.last().contains(QStringLiteral("Page %1 of %2").arg(page).arg(out->pages))) << page;
    }
    // Gives the first page that holds the text, counted from 1, or 0 if none does.
    const auto pageOf = [&pages](const QString& text) {
        for (int p = 0; p < pages.size(); ++p)
            if (pages[p].contains(text))
                return p + 1;
        return 0;
    };
    int split = 0;
    for (int i = 0; i < lines; ++i) {
        const int first = pageOf(QStringLiteral("Row%1 start").arg(i));
        // Needed beside the next check: if both ends of a row were missing, 0 would equal 0 and
        // pass.
        EXPECT_GT(first, 0) << i;
        EXPECT_EQ(pageOf(QStringLiteral("end%1.").arg(i)), first) << "row " << i;
        split += pageOf(QStringLiteral("end%1.").arg(i)) != first;
    }
    EXPECT_EQ(split, 0);
    // The legend may wrap, so line breaks are first reduced to single spaces.
    EXPECT_TRUE(QString(pages.join(u' ')).simplified().contains(QStringLiteral("GST codes: F = GST free, G = GST 10%")));
    // One page needs no page numbers.
    MergeData one = qmtest::sampleInvoice(3, false);
    EXPECT_FALSE(render(kInvoiceType, QStringLiteral("Bold Left logo"), one)->text().contains(QStringLiteral("Page 1 of")));
}

TEST(DefaultStyles, LongInvoiceCarriesItsHeaderFromPageTwoAndTheSlipOnTheLastPage)
{
    MergeData d = qmtest::sampleInvoice(100, true);
    const auto out = render(kInvoiceType, QStringLiteral("Bold Left logo"), d);
    // The renderer's own count comes first, then the count in the written file. Both stop the
    // test, as the loop relies on three pages.
    ASSERT_EQ(out->pages, 3);
    ASSERT_EQ(qmtest::pdfPages(out->pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        const QString text = out->text(page);
        // Comparing the two truth values checks presence and absence at once: "(continued)" on
        // pages 2 and 3 but not 1, and the slip on page 3 alone.
        EXPECT_EQ(text.contains(QStringLiteral("(continued)")), page > 1) << page;
        EXPECT_EQ(text.contains(QStringLiteral("REMITTANCE ADVICE")), page == 3) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Harbour Supplies Pty Ltd"))) << page; // the footer line
    }
    EXPECT_TRUE(out->text(1).contains(QStringLiteral("Description")));
    EXPECT_TRUE(out->text(3).contains(QStringLiteral("HS199")));
}

} // namespace
