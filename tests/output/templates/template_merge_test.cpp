/*
 * Checks MergeTemplate, which fills a style with the data of one document and returns a new
 * document, leaving the style alone. The tests build their styles from RTF text, put values by
 * field number, tables by id and flags into a MergeData, and compare the text or tables of the
 * result. Besides the body, a result can carry a page header, a footer, a separate slip and
 * decorations such as a letterhead logo; one test takes a result on through PageRenderer to a PDF.
 * Styles name their fields in words while the data uses numbers, so "Customer Name" is filled by
 * setText(16, ...).
 */
#include "output/merge_samples.h"
#include "output/rich_text_support.h"
#include "output/richtext/rtf_reader.h"
#include "output/richtext/rtf_writer.h"
#include "output/templates/template_merge.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

using namespace qm;
using qmtest::cellText;
using qmtest::rtfDocument;
using qmtest::rtfField;
using qmtest::rtfRow;

// Turns an RTF body into a style. A read error is reported with its reason, but the test goes on
// with the document as it is.
RichDocument templateOf(const QByteArray& body)
{
    RichDocument doc;
    QString error;
    EXPECT_TRUE(ReadRtf(rtfDocument(body), doc, &error)) << error.toStdString();
    return doc;
}

MergeData baseData()
{
    MergeData d;
    d.parser = qmtest::standInParse;
    return d;
}

// Paragraphs come back joined by line feeds. A style that ends in \par has an empty last
// paragraph, which is why expected texts end in a line feed.
QString bodyText(const MergedDocument& m)
{
    return m.document.body()->toPlainText();
}

// Lists the tables directly under the root frame; a table inside a cell is left out, so counts are
// of top-level tables.
QList<QTextTable*> tables(const QTextDocument* doc)
{
    QList<QTextTable*> out;
    for (QTextFrame* f : doc->rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            out.append(t);
    return out;
}


TEST(TemplateMerge, ValuesEnterAsPlainTextAndTheTemplateStaysAsItWas)
{
    const RichDocument style = templateOf("To: " + rtfField("Customer Name") + "\\par Unknown: [" +
                                          rtfField("No Such Field") + "]\\par");
    // Written out before and after the merge, the style can be compared as a whole, formatting
    // included.
    const QByteArray before = WriteRtf(style);
    MergeData d = baseData();
    d.setText(16, QStringLiteral("{\\b Bold} <b>html</b> \\par {\\field x}"));
    const MergedDocument m = MergeTemplate(style, d);
    // The value's braces, tags and backslashes must come out as typed. A field the data does not
    // know yields nothing, and the brackets round it stay.
    EXPECT_EQ(bodyText(m), QStringLiteral("To: {\\b Bold} <b>html</b> \\par {\\field x}\nUnknown: []\n"));
    EXPECT_TRUE(MergeFieldsOf(m.document.body()).isEmpty());
    // Text alone would not show a value that had been made bold, so the format of each fragment is
    // checked too.
    for (QTextBlock b = m.document.body()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            EXPECT_NE(it.fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(WriteRtf(style), before);
    // A second merge starts again from the unchanged template.
    d.setText(16, QStringLiteral("Second customer"));
    EXPECT_EQ(bodyText(MergeTemplate(style, d)), QStringLiteral("To: Second customer\nUnknown: []\n"));
}

TEST(TemplateMerge, AddressLinesBecomeParagraphsOrOneLineWithAComma)
{
    // The comma at the end of the second field's name asks for the one-line form.
    const RichDocument style = templateOf(rtfField("Customer Mailing Address") + "\\par " +
                                          rtfField("Customer Mailing Address,") + "\\par");
    MergeData d = baseData();
    // The empty middle line is dropped in both forms: no blank paragraph in the first, no doubled
    // comma in the second.
    d.texts[18] = {QStringLiteral("22 Mews Road"), QString(), QStringLiteral("Fremantle WA 6160")};
    const MergedDocument m = MergeTemplate(style, d);
    EXPECT_EQ(bodyText(m), QStringLiteral("22 Mews Road\nFremantle WA 6160\n22 Mews Road, Fremantle WA 6160\n"));
}

TEST(TemplateMerge, DocumentCopyShowsVoidCopyOrRemovesItsParagraph)
{
    struct Case
    {
        bool isVoid;
        bool copy;
        QByteArray own;
        QString expected;
    };
    // Void wins over copy, whatever the field's own text. With neither, the whole paragraph goes,
    // so no blank line stays between Before and After. For a copy, a field text equal to the
    // field's name gives the standard notice, and other text such as the DUPLICATE line is printed
    // as it stands.
    const Case cases[] = {
        {true, false, "Document Copy", QStringLiteral("Before\n*** VOID ***\nAfter\n")},
        {true, true, "COPY", QStringLiteral("Before\n*** VOID ***\nAfter\n")},
        {false, false, "COPY", QStringLiteral("Before\nAfter\n")},
        {false, true, "Document Copy", QStringLiteral("Before\n*** Copy Only ***\nAfter\n")},
        {false, true, "DUPLICATE - NOT A TAX INVOICE", QStringLiteral("Before\nDUPLICATE - NOT A TAX INVOICE\nAfter\n")},
    };
    for (const Case& c : cases) {
        const RichDocument style =
            templateOf("Before\\par " + rtfField("Document Copy", c.own) + "\\par After\\par");
        MergeData d = baseData();
        d.mergeFlags.isVoid = c.isVoid;
        d.mergeFlags.copy = c.copy;
        EXPECT_EQ(bodyText(MergeTemplate(style, d)), c.expected) << c.own.constData();
    }
    // The copy text found stays for a later field of the document.
    const RichDocument two = templateOf(rtfField("Document Copy", "REPRINT") + "\\par " +
                                        rtfField("Document Copy") + "\\par");
    MergeData d = baseData();
    d.mergeFlags.copy = true;
    // The second field is given no text, so its REPRINT can come just from the first.
    EXPECT_EQ(bodyText(MergeTemplate(two, d)), QStringLiteral("REPRINT\nREPRINT\n"));
}

// One fixed row with captions and one row of item fields; the second is the row that repeats. The
// paragraphs around the table show whether its removal leaves gaps.
const QByteArray kItemRowTemplate = "Items:\\par " +
                                    rtfRow({"Code", "Description", "Total"}, true) +
                                    rtfRow({rtfField("Item Code"), rtfField("Item Description"),
                                            rtfField("Item Total")}) +
                                    "End\\par";

// Builds the Items table by columns, with one value per code in each. The widths 2000, 6000 and
// 2000 add up to 10000, so they are 20, 60 and 20 percent, which later checks rely on. An empty
// list gives columns without any rows.
MergeData itemsOf(const QStringList& codes)
{
    MergeData d = baseData();
    MergeTable t;
    QStringList names, totals;
    for (const QString& c : codes) {
        names << QStringLiteral("Name of ") + c;
        totals << QStringLiteral("$1.00");
    }
    t.columns = {qmtest::column(QStringLiteral("Code"), 48, 2000, codes),
                 qmtest::column(QStringLiteral("Description"), 49, 6000, names),
                 qmtest::column(QStringLiteral("Total"), 55, 2000, totals)};
    d.tables[MergeTableId::Items] = t;
    return d;
}

TEST(TemplateMerge, ItemFieldsRepeatTheirRowOncePerLine)
{
    const RichDocument style = templateOf(kItemRowTemplate);
    {
        MergeData d = itemsOf({QStringLiteral("A1"), QStringLiteral("B2")});
        const MergedDocument m = MergeTemplate(style, d);
        const QList<QTextTable*> t = tables(m.document.body());
        ASSERT_EQ(t.size(), 1);
        ASSERT_EQ(t[0]->rows(), 3); // the header and two lines
        EXPECT_EQ(cellText(t[0], 1, 0), QStringLiteral("A1"));
        EXPECT_EQ(cellText(t[0], 2, 0), QStringLiteral("B2"));
        EXPECT_EQ(cellText(t[0], 2, 1), QStringLiteral("Name of B2"));
        EXPECT_EQ(cellText(t[0], 2, 2), QStringLiteral("$1.00"));
    }
    {
        // One line: no copy of the row, and the table stays although the
        // row holds three item fields.
        MergeData d = itemsOf({QStringLiteral("A1")});
        const MergedDocument m = MergeTemplate(style, d);
        const QList<QTextTable*> t = tables(m.document.body());
        ASSERT_EQ(t.size(), 1);
        EXPECT_EQ(t[0]->rows(), 2);
        EXPECT_EQ(cellText(t[0], 1, 1), QStringLiteral("Name of A1"));
    }
    {
        // A document without lines loses the table.
        MergeData none = itemsOf({});
        EXPECT_TRUE(tables(MergeTemplate(style, none).document.body()).isEmpty());
        // Here there is no Items table at all, where the case above had one with columns but no
        // values. Both lose the table, and the text around it closes up.
        MergeData missing = baseData();
        const MergedDocument m = MergeTemplate(style, missing);
        EXPECT_TRUE(tables(m.document.body()).isEmpty());
        EXPECT_EQ(bodyText(m), QStringLiteral("Items:\nEnd\n"));
    }
}

TEST(TemplateMerge, ItemFieldOutsideATableShowsOneLineOnly)
{
    const RichDocument style = templateOf("Only item: " + rtfField("Item Code") + "\\par");
    MergeData one = itemsOf({QStringLiteral("A1")});
    EXPECT_EQ(bodyText(MergeTemplate(style, one)), QStringLiteral("Only item: A1\n"));
    // Without a table there is no row to repeat, so with two lines the field stays empty and does
    // not show the first.
    MergeData two = itemsOf({QStringLiteral("A1"), QStringLiteral("B2")});
    EXPECT_EQ(bodyText(MergeTemplate(style, two)), QStringLiteral("Only item: \n"));
}

TEST(TemplateMerge, CreditItemFieldsReadTheSecondItemsTable)
{
    const RichDocument style =
        templateOf(rtfRow({rtfField("Item Code"), rtfField("Credit Item Code")}) + "\\par");
    MergeData d = itemsOf({QStringLiteral("INV7")});
    MergeTable credits;
    // This column has the same number, 48, as Code in the first table. The word Credit in the
    // field's name decides which table is read, so one row can show values of both.
    credits.columns = {qmtest::column(QStringLiteral("Credit Note No"), 48, 10000, {QStringLiteral("CN3")})};
    d.tables[MergeTableId::Items2] = credits;
    const MergedDocument m = MergeTemplate(style, d);
    const QList<QTextTable*> t = tables(m.document.body());
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(cellText(t[0], 0, 0), QStringLiteral("INV7"));
    EXPECT_EQ(cellText(t[0], 0, 1), QStringLiteral("CN3"));
}

TEST(TemplateMerge, EmptyFieldWithALabelMarkTakesItsCaptionAlong)
{
    // The first Fax field has the text "<", the second has not. When the value is empty, the first
    // removes the words before it back to the tab, which stays, while the second leaves its
    // caption standing.
    const RichDocument style = templateOf("Name: " + rtfField("Customer Name") + "\\tab Fax: " +
                                          rtfField("Customer Fax", "<") + "\\par Fax: " +
                                          rtfField("Customer Fax") + "\\par");
    MergeData d = baseData();
    d.setText(16, QStringLiteral("Bayside"));
    EXPECT_EQ(bodyText(MergeTemplate(style, d)), QStringLiteral("Name: Bayside\t\nFax: \n"));
    d.setText(23, QStringLiteral("9335 1201"));
    EXPECT_EQ(bodyText(MergeTemplate(style, d)), QStringLiteral("Name: Bayside\tFax: 9335 1201\nFax: 9335 1201\n"));
}

TEST(TemplateMerge, EmptyFieldTakesTheSeparatorThatWouldStandAlone)
{
    const QByteArray name = rtfField("Company Name");
    const QByteArray mail = rtfField("Company Email");
    const QByteArray phone = rtfField("Company Phone");
    struct Case
    {
        QByteArray body;
        QString name, mail;
        QString expected;
    };
    const QString n = QStringLiteral("Harbour");
    const QString m = QStringLiteral("a@h.au");
    // An empty field takes one separator with it. With name, mail and phone but an empty mail,
    // "Harbour | " and " | 9335" become "Harbour | 9335". An empty first field takes the separator
    // after it. The last case shows that ordinary words before a field are no separator and stay.
    const Case cases[] = {
        {name + "  |  " + mail, n, QString(), QStringLiteral("Harbour")},
        {name + "  |  " + mail, n, m, QStringLiteral("Harbour  |  a@h.au")},
        {name + " | " + mail + " | " + phone, n, QString(), QStringLiteral("Harbour | 9335")},
        {mail + " - " + name, QString(), m, QStringLiteral("a@h.au")},
        {mail + " - " + name, n, QString(), QStringLiteral("Harbour")},
        {"Page footer: " + mail, n, QString(), QStringLiteral("Page footer: ")},
    };
    for (const Case& c : cases) {
        const RichDocument style = templateOf(c.body + "\\par");
        MergeData d = baseData();
        d.setText(1, c.name);
        d.setText(7, c.mail);
        d.setText(5, QStringLiteral("9335"));
        EXPECT_EQ(bodyText(MergeTemplate(style, d)), c.expected + QLatin1Char('\n')) << c.body.toStdString();
    }
}

TEST(TemplateMerge, DepositCaptionAndBankRowsNeedTheirValues)
{
    // The caption field carries its wording as its own text and sits in a table, so removing it
    // must remove that table. The second field becomes a table of bank details.
    const RichDocument style = templateOf(rtfRow({rtfField("Footer Pay Bank", "Or pay by direct deposit:")}) +
                                          rtfField("Footer Bank Full") + "\\par");
    MergeData d = baseData();
    d.mergeFlags.remittance = true;
    d.mergeFlags.showBankDetails = true;
    d.mergeFlags.australia = true;
    // Shown, but nothing to show: neither caption nor block.
    MergedDocument m = MergeTemplate(style, d);
    EXPECT_TRUE(tables(m.document.body()).isEmpty());
    EXPECT_FALSE(bodyText(m).contains(QStringLiteral("deposit")));

    // An account number alone gives the caption and its one row.
    d.setText(13, QStringLiteral("1234 5678"));
    d.setText(17, QStringLiteral("BAYSIDE"));
    m = MergeTemplate(style, d);
    EXPECT_TRUE(bodyText(m).contains(QStringLiteral("Or pay by direct deposit:")));
    const QList<QTextTable*> t = tables(m.document.body());
    // The first table holds the caption, the second the bank block. Rows without a value are left
    // out, so there is no bank name and no BSB, although the country would allow the BSB.
    ASSERT_EQ(t.size(), 2);
    QStringList captions;
    for (int r = 0; r < t[1]->rows(); ++r)
        captions << cellText(t[1], r, 0);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Account No:"), QStringLiteral("Reference:")}));
}

TEST(TemplateMerge, RemittanceFieldsRemoveTheirTableWithoutARemittance)
{
    const RichDocument style = templateOf("Top\\par " + rtfRow({"Please pay to:", rtfField("Footer Pay To", "Harbour Supplies")}) +
                                          "\\par " + rtfRow({rtfField("Footer Pay Bank", "Direct deposit")}) +
                                          "Bottom\\par");
    // With no remittance flag set, both fields drop their tables, even a table with fixed text
    // such as "Please pay to:".
    MergeData d = baseData();
    MergedDocument m = MergeTemplate(style, d);
    EXPECT_TRUE(tables(m.document.body()).isEmpty());
    // The empty paragraph between the tables goes with the second one.
    EXPECT_EQ(bodyText(m), QStringLiteral("Top\nBottom\n"));

    d.mergeFlags.remittance = true;
    m = MergeTemplate(style, d);
    ASSERT_EQ(tables(m.document.body()).size(), 1);
    EXPECT_TRUE(bodyText(m).contains(QStringLiteral("Harbour Supplies")));
    EXPECT_FALSE(bodyText(m).contains(QStringLiteral("Direct deposit"))); // bank details not shown

    d.mergeFlags.showBankDetails = true;
    // The flag alone would not be enough, as the test before this one shows; the caption also
    // needs a bank value.
    d.setText(13, QStringLiteral("1234 5678"));
    EXPECT_TRUE(bodyText(MergeTemplate(style, d)).contains(QStringLiteral("Direct deposit")));
}

TEST(TemplateMerge, BankBlockRowsDependOnCountryAndCustomerCode)
{
    const RichDocument style = templateOf("Pay by transfer:\\par " + rtfField("Footer Bank Full") + "\\par");
    struct Case
    {
        bool australia;
        QString code;
        QStringList captions;
    };
    // The country decides the BSB row and the customer code the Reference row; the other rows stay
    // the same in each case.
    const Case cases[] = {
        {true, QStringLiteral("BAYSIDE"),
         {QStringLiteral("Bank details:"), QStringLiteral("BSB:"), QStringLiteral("Account No:"),
          QStringLiteral("Account Name:"), QStringLiteral("Reference:")}},
        {false, QStringLiteral("BAYSIDE"),
         {QStringLiteral("Bank details:"), QStringLiteral("Account No:"), QStringLiteral("Account Name:"),
          QStringLiteral("Reference:")}},
        {true, QString(),
         {QStringLiteral("Bank details:"), QStringLiteral("BSB:"), QStringLiteral("Account No:"),
          QStringLiteral("Account Name:")}},
    };
    for (const Case& c : cases) {
        MergeData d = baseData();
        qmtest::fillCompany(d, qmtest::SampleCompany());
        // Set after fillCompany, so the case's own country counts whatever the sample holds.
        d.mergeFlags.australia = c.australia;
        d.mergeFlags.remittance = true;
        d.setText(17, c.code);
        const MergedDocument m = MergeTemplate(style, d);
        const QList<QTextTable*> t = tables(m.document.body());
        ASSERT_EQ(t.size(), 1);
        QStringList captions;
        for (int r = 0; r < t[0]->rows(); ++r)
            captions << cellText(t[0], r, 0);
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(cellText(t[0], 0, 1), QStringLiteral("Westpac, Fremantle"));
        // Row 1 is the BSB just for Australia; elsewhere the account number moves up into it.
        if (c.australia) {
            EXPECT_EQ(cellText(t[0], 1, 1), QStringLiteral("036-102"));
        }
    }
    // Without the company's bank details the block stays out.
    MergeData d = baseData();
    d.mergeFlags.remittance = true;
    EXPECT_TRUE(tables(MergeTemplate(style, d).document.body()).isEmpty());
}

TEST(TemplateMerge, LetterheadSpacingFollowsTheLetterheadHeight)
{
    // The height is in millimetres and the result in twips, 1440 to the inch or about 56.7 to the
    // millimetre. Up to 60 the spacing is the height less 10 mm and not below zero: 15 leaves 5
    // mm, which is 283, and 60 leaves 50 mm, which is 2835. Above 60 it is a fixed 850, about 15
    // mm.
    const std::pair<int, int> cases[] = {{0, 0}, {10, 0}, {11, 57}, {15, 283}, {60, 2835}, {61, 850}, {200, 850}};
    for (const auto& [mm, twips] : cases)
        EXPECT_EQ(LetterheadSpacing(mm), twips) << mm;
}

TEST(TemplateMerge, LogoFieldPlacesThePictureOrLeavesRoomForALetterhead)
{
    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 140));
    ASSERT_TRUE(image.save(logo));

    const RichDocument inserted = templateOf(rtfField("Company Logo") + "\\par");
    MergeData d = baseData();
    d.mergeFlags.logoFile = logo;
    MergedDocument m = MergeTemplate(inserted, d);
    bool picture = false;
    for (auto it = m.document.body()->begin().begin(); !it.atEnd(); ++it)
        picture = picture || it.fragment().charFormat().isImageFormat();
    EXPECT_TRUE(picture);
    EXPECT_FALSE(m.letterhead);

    // The text "^" asks for the logo as a letterhead: the paragraph gets spacing above it and the
    // picture is handed over in the decorations.
    const RichDocument band = templateOf(rtfField("Company Logo", "^") + "\\par Text\\par");
    d.mergeFlags.letterheadHeightMm = 60;
    m = MergeTemplate(band, d);
    EXPECT_TRUE(m.letterhead);
    // A height of 60 gives 2835 twips, as in the spacing test. Qt's margin is in pixels, so the
    // value is converted before comparing.
    EXPECT_DOUBLE_EQ(m.document.body()->begin().blockFormat().topMargin(), TwipsToPixels(2835));
    EXPECT_FALSE(m.decorations.letterheadLogo.isNull());
    EXPECT_EQ(m.decorations.letterheadHeight, 2835);

    d.mergeFlags.hideLogo = true;
    // Hiding the logo drops the letterhead but keeps its room, so the text starts at the same
    // height.
    m = MergeTemplate(band, d);
    EXPECT_FALSE(m.letterhead);
    EXPECT_DOUBLE_EQ(m.document.body()->begin().blockFormat().topMargin(), TwipsToPixels(2835));

    // A logo file that cannot be read inserts nothing.
    d = baseData();
    // The data was reset on the line above, so neither the hidden logo nor the height carries
    // over.
    d.mergeFlags.logoFile = dir.filePath(QStringLiteral("missing.png"));
    m = MergeTemplate(inserted, d);
    EXPECT_EQ(m.document.body()->toPlainText(), QStringLiteral("\n"));
}

TEST(TemplateMerge, ItemsTableGetsHeaderDataAndFooterRowsWithTheColumnWidths)
{
    // The first table has a row above the Items field and one below. The column titles take the
    // place of the first and the last is kept, so three lines make five rows.
    const RichDocument style = templateOf(rtfRow({"Caption"}) + rtfRow({rtfField("Items")}) +
                                          rtfRow({"Footer row"}) + "\\par " +
                                          rtfRow({rtfField("Totals Text"), rtfField("Totals Amount")}) + "\\par");
    MergeData d = itemsOf({QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")});
    MergeTable totals;
    totals.tableFlag = true;
    totals.totals = {{QStringLiteral("Sub Total"), QStringLiteral("$3.00"), false},
                     {QStringLiteral("Total Amount Payable"), QStringLiteral("$3.30"), true}};
    d.tables[MergeTableId::Totals] = totals;
    const MergedDocument m = MergeTemplate(style, d);
    const QList<QTextTable*> t = tables(m.document.body());
    ASSERT_EQ(t.size(), 2);
    QTextTable* items = t[0];
    ASSERT_EQ(items->rows(), 5);
    ASSERT_EQ(items->columns(), 3);
    EXPECT_EQ(cellText(items, 0, 0), QStringLiteral("Code"));
    EXPECT_EQ(cellText(items, 0, 1), QStringLiteral("Description"));
    EXPECT_EQ(cellText(items, 0, 2), QStringLiteral("Total"));
    EXPECT_EQ(items->format().headerRowCount(), 1);
    EXPECT_EQ(cellText(items, 1, 0), QStringLiteral("A1"));
    EXPECT_EQ(cellText(items, 3, 1), QStringLiteral("Name of C3"));
    EXPECT_EQ(cellText(items, 4, 0), QStringLiteral("Footer row"));
    EXPECT_EQ(items->cellAt(4, 0).columnSpan(), 1);
    const QList<QTextLength> widths = items->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    EXPECT_DOUBLE_EQ(widths[0].rawValue(), 20);
    EXPECT_DOUBLE_EQ(widths[1].rawValue(), 60);
    EXPECT_EQ(items->cellAt(2, 2).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    QTextTable* sums = t[1];
    ASSERT_EQ(sums->rows(), 2);
    EXPECT_EQ(cellText(sums, 1, 0), QStringLiteral("Total Amount Payable"));
    EXPECT_EQ(cellText(sums, 1, 1), QStringLiteral("$3.30"));
    EXPECT_TRUE(sums->format().boolProperty(RichProperty::KeepTogether));
    // The amounts stand under the items table's total column.
    EXPECT_DOUBLE_EQ(sums->format().columnWidthConstraints()[1].rawValue(), 20);
    QTextCursor bold = sums->cellAt(1, 1).firstCursorPosition();
    // charFormat() reports the character before the cursor, so the cursor steps past the first
    // character of the amount.
    bold.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
}

TEST(TemplateMerge, SectionsBecomeSlipPageHeaderAndFooter)
{
    // A section runs from a "[*]" line with its title to "[end]". The title decides where it goes:
    // page header, page footer or, for the document footer, the slip. A section with an unknown
    // title is dropped with its content.
    const RichDocument style = templateOf(
        "Body " + rtfField("Document Number") + "\\par "
        "[*] Page Header\\par Invoice " + rtfField("Document Number") + " continued\\par [end]\\par "
        "[*] Page Footer\\par " + rtfField("Company Name") + "\\par [end]\\par "
        "[*] Document Footer\\par " + rtfField("Document Footer") + "\\par " + rtfRow({"Remittance"}) + rtfRow({rtfField("Footer")}) + "[end]\\par "
        "[*] Notes for the designer\\par Never printed\\par [end]\\par Last\\par");
    MergeData d = qmtest::sampleInvoice(2, true);
    MergedDocument m = MergeTemplate(style, d);
    // The body keeps just what stands outside the sections, and no blank paragraphs mark where
    // they were.
    EXPECT_EQ(bodyText(m), QStringLiteral("Body 1042\nLast\n"));
    ASSERT_TRUE(m.document.header());
    EXPECT_EQ(m.document.header()->toPlainText(), QStringLiteral("Invoice 1042 continued"));
    ASSERT_TRUE(m.document.footer());
    EXPECT_EQ(m.document.footer()->toPlainText(), QStringLiteral("Harbour Supplies Pty Ltd"));
    ASSERT_TRUE(m.slip);
    EXPECT_TRUE(m.slip->toPlainText().startsWith(QStringLiteral("REMITTANCE ADVICE")));
    EXPECT_TRUE(m.slip->toPlainText().contains(QStringLiteral("Amount Payable")));
    EXPECT_FALSE(m.decorations.headerOnFirstPage);

    // Without a remittance the slip's section goes.
    MergeData plain = qmtest::sampleInvoice(2, false);
    m = MergeTemplate(style, plain);
    EXPECT_FALSE(m.slip);
    EXPECT_EQ(bodyText(m), QStringLiteral("Body 1042\nLast\n"));
}

TEST(TemplateMerge, ThreePageInvoiceHasItsHeaderFromPageTwoAndTheSlipOnTheLastPage)
{
    // The section for the slip is titled just "Document" here, and still becomes the slip.
    const RichDocument style = templateOf(
        rtfField("Document Name") + " " + rtfField("Document Number") + "\\par " +
        rtfRow({"Code", "Description", "Total"}, true) +
        rtfRow({rtfField("Item Code"), rtfField("Item Description"), rtfField("Item Total")}) +
        "\\par [*] Page Header\\par " + rtfField("Document Name") + " " + rtfField("Document Number") +
        " (continued)\\par [end]\\par [*] Document\\par " + rtfField("Document Footer") + "\\par " +
        rtfRow({rtfField("Footer")}) + "[end]\\par");
    // 150 lines are enough for three pages, which gives a first, a middle and a last page to tell
    // apart.
    MergeData d = qmtest::sampleInvoice(150, true);
    const MergedDocument m = MergeTemplate(style, d);
    // The renderer gets a bare pointer to the slip, which m owns, so m has to outlive it.
    const PageRenderer r(m.document, m.decorations, m.slip.get());
    ASSERT_EQ(r.pageCount(), 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("I00001042.pdf"));
    ASSERT_TRUE(r.writePdf(pdf));
    ASSERT_EQ(qmtest::pdfPages(pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        const QString text = qmtest::pdfText(pdf, page);
        EXPECT_EQ(text.contains(QStringLiteral("(continued)")), page > 1) << page;
        EXPECT_EQ(text.contains(QStringLiteral("REMITTANCE ADVICE")), page == 3) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Code"))) << page; // the header row repeats
    }
    EXPECT_TRUE(qmtest::pdfText(pdf, 1).contains(QStringLiteral("Tax Invoice 1042")));
    EXPECT_TRUE(qmtest::pdfText(pdf, 3).contains(QStringLiteral("HS249")));
}

TEST(TemplateMerge, EmptyStyledParagraphsGoWithTheRowsAndTablesTheyEmpty)
{
    // Style 1 of the test templates is "Empty".
    RichDocument style = templateOf("Keep\\par {\\pard\\s1 Drop me\\par}" + rtfRow({"\\s1 a", "b"}) +
                                    rtfRow({"\\s1 c", "\\s0 kept cell"}) + "Tail\\par");
    // In RTF a paragraph style lasts until it is changed, so \s1 also covers the cell "b" and the
    // whole first row goes. The second row sets \s0 for its other cell and therefore stays.
    MergeData d = baseData();
    const MergedDocument m = MergeTemplate(style, d);
    const QList<QTextTable*> t = tables(m.document.body());
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0]->rows(), 1);
    EXPECT_EQ(cellText(t[0], 0, 1), QStringLiteral("kept cell"));
    EXPECT_FALSE(bodyText(m).contains(QStringLiteral("Drop me")));
    EXPECT_TRUE(bodyText(m).startsWith(QStringLiteral("Keep\n")));
}

TEST(TemplateMerge, NoDataPageIsOneCentredLineOnA4)
{
    const RichDocument doc = NoDataDocument();
    // 11906 twips is 210 mm, the width of A4.
    EXPECT_EQ(doc.page.paperWidth, 11906);
    EXPECT_EQ(doc.page.marginLeft, 1880);
    EXPECT_EQ(doc.body()->toPlainText(), QStringLiteral("No document data available"));
    EXPECT_EQ(PageRenderer(doc).pageCount(), 1);
}

} // namespace
