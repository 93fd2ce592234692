/*
 * Builds the default document styles as rich text documents in memory and saves them as RTF into a
 * style folder. A style is written from top to bottom through one StyleWriter, whose cursor moves
 * on past each table it inserts, so the order of the calls in build() is the order on the page.
 * Cells are filled through short-lived writers of their own while the main writer waits below the
 * table. What varies between styles is the document type, which picks the sections, and a Look,
 * which places the logo.
 */
#include "output/templates/default_styles.h"

#include "output/richtext/merge_field_object.h"
#include "output/richtext/rtf_writer.h"
#include "output/templates/style_templates.h"

#include <QDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace qm {

namespace {

const QColor kAccent(31, 56, 100);    // navy: titles, header rows, rules
const QColor kMuted(96, 96, 96);      // captions and the footer line
const QColor kRule(191, 191, 191);    // thin lines between item rows
const QColor kShade(234, 238, 244);   // the details and totals background

// An invalid colour, the default, leaves the foreground unset, so the text takes whatever colour
// the document gives it. Weight and slant are likewise stored only when asked for.
QTextCharFormat font(double points, bool bold = false, const QColor& colour = QColor(), bool italic = false)
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(points);
    if (bold)
        f.setFontWeight(QFont::Bold);
    if (italic)
        f.setFontItalic(true);
    if (colour.isValid())
        f.setForeground(colour);
    return f;
}

// The spaces are in twips, twentieths of a point, so 200 is 10 points. Zero leaves the margin
// property unset instead of storing a zero.
QTextBlockFormat block(Qt::Alignment align = Qt::AlignLeft, double spaceBeforeTw = 0, double spaceAfterTw = 0)
{
    QTextBlockFormat b;
    b.setAlignment(align);
    if (spaceBeforeTw)
        b.setTopMargin(TwipsToPixels(spaceBeforeTw));
    if (spaceAfterTw)
        b.setBottomMargin(TwipsToPixels(spaceAfterTw));
    return b;
}

// Writes into a cursor: paragraphs, text and fields.
class StyleWriter
{
public:
    // A fresh writer stands in an empty block that its first para() call is to fill. The cursor is
    // taken by value, so the writer moves its own and not the caller's.
    explicit StyleWriter(QTextCursor cursor, bool fresh = true) : c_(std::move(cursor)), fresh_(fresh) {}

    QTextCursor& cursor() { return c_; }

    // Starts a paragraph (the first one fills the block the cursor is in).
    StyleWriter& para(const QTextBlockFormat& b = block(), const QTextCharFormat& mark = font(9))
    {
        // A new document, a new cell and the spot after a table already hold one empty block.
        // Inserting another there would leave a blank line above the text, so the first paragraph
        // only reformats the block that exists.
        if (fresh_) {
            c_.setBlockFormat(b);
            // insertBlock() takes the character format of the new block as an argument. An
            // existing block has to be given it separately, or an empty paragraph would not get
            // the height of the small font it was asked for.
            SetMarkFormat(c_, mark);
        } else {
            c_.insertBlock(b, mark);
        }
        fresh_ = false;
        return *this;
    }
    StyleWriter& text(const QString& t, const QTextCharFormat& f)
    {
        c_.insertText(t, f);
        return *this;
    }
    StyleWriter& field(const QString& name, const QTextCharFormat& f, const QString& own = QString())
    {
        // A field is a single object replacement character, and its name travels in the character
        // format. Editing the format of that character without keeping the field's properties
        // would lose the field. With no own text given, the name is stored in its place.
        c_.insertText(QString(QChar::ObjectReplacementCharacter),
                      MergeFieldFormat(name, own.isEmpty() ? name : own, f));
        return *this;
    }
    StyleWriter& tab(const QTextCharFormat& f)
    {
        c_.insertText(QStringLiteral("\t"), f);
        return *this;
    }
    // A table after the current paragraph; the writer continues in the
    // paragraph Qt keeps after it.
    QTextTable* table(int rows, const QList<double>& percent, bool keepTogether = false)
    {
        // The widths are percentages of the full text width, one for each column, so the length of
        // the list also sets the number of columns. Borders and spacing are zero because the
        // visible lines come from ruleUnder() and the backgrounds from shadeCell().
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setCellSpacing(0);
        tf.setCellPadding(TwipsToPixels(60));
        tf.setBorderCollapse(true);
        tf.setMargin(0);
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QList<QTextLength> widths;
        for (double p : percent)
            widths.append(QTextLength(QTextLength::PercentageLength, p));
        tf.setColumnWidthConstraints(widths);
        // The property is set only when wanted, so its absence means that the table may break
        // across pages.
        if (keepTogether)
            tf.setProperty(RichProperty::KeepTogether, true);
        QTextTable* t = c_.insertTable(rows, int(percent.size()), tf);
        // lastCursorPosition() is still inside the last cell. One block further is the paragraph
        // Qt keeps after the table, and that block is empty, so the writer counts as fresh again
        // and the next para() fills it.
        c_ = t->lastCursorPosition();
        c_.movePosition(QTextCursor::NextBlock);
        fresh_ = true;
        return t;
    }

private:
    QTextCursor c_;
    bool fresh_;
};

// The new writer has its own cursor at the start of the cell. Text put into the cell shifts the
// cursors behind it, as Qt keeps the positions of live cursors up to date, so the writer waiting
// after the table stays in place.
StyleWriter cellWriter(QTextTable* t, int row, int column)
{
    return StyleWriter(t->cellAt(row, column).firstCursorPosition(), true);
}

// The cell's format is read, changed and written back, so a border or another property set earlier
// survives. The same holds for ruleUnder(), and the two can be called in either order.
void shadeCell(QTextTable* t, int row, int column, const QColor& colour)
{
    QTextTableCell cell = t->cellAt(row, column);
    QTextCharFormat f = cell.format();
    f.setBackground(colour);
    cell.setFormat(f);
}

// Only the bottom edge gets a border. The width is in twips: 8 makes a line of 0.4 points and 10
// one of 0.5.
void ruleUnder(QTextTable* t, int row, int column, const QColor& colour, double widthTw)
{
    QTextTableCell cell = t->cellAt(row, column);
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    f.setBottomBorder(TwipsToPixels(widthTw));
    f.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBottomBorderBrush(colour);
    cell.setFormat(f);
}

// The choices by which the styles of one type differ. The default values give the style with the
// logo on the left.
struct Look
{
    bool logoRight = false;
};

// The logo and the company's name, address and numbers.
void letterhead(StyleWriter& w, const Look& look)
{
    QTextTable* t = w.table(1, {50, 50});
    // Logo and text always take opposite columns, and each is aligned to the outer edge of the
    // page: with the logo on the right, it is right-aligned in column 1 and the text left-aligned
    // in column 0.
    const int logoColumn = look.logoRight ? 1 : 0;
    const int textColumn = look.logoRight ? 0 : 1;
    const Qt::Alignment textAlign = look.logoRight ? Qt::AlignLeft : Qt::AlignRight;
    StyleWriter logo = cellWriter(t, 0, logoColumn);
    logo.para(block(look.logoRight ? Qt::AlignRight : Qt::AlignLeft)).field(QStringLiteral("Company Logo"), font(9));
    StyleWriter company = cellWriter(t, 0, textColumn);
    company.para(block(textAlign)).field(QStringLiteral("Company Name"), font(14, true, kAccent));
    company.para(block(textAlign, 40)).field(QStringLiteral("Company Mailing Address"), font(9));
    company.para(block(textAlign, 40))
        .text(QStringLiteral("Phone "), font(9, false, kMuted))
        .field(QStringLiteral("Company Phone"), font(9), QStringLiteral("<"));
    company.para(block(textAlign))
        .field(QStringLiteral("Company Email"), font(9));
    company.para(block(textAlign))
        .field(QStringLiteral("Company Tax Type"), font(9, true))
        .text(QStringLiteral(" "), font(9))
        .field(QStringLiteral("Company Tax Number"), font(9, true));
}

// The document's name, with the copy or void note beside it.
void title(StyleWriter& w)
{
    w.para(block(Qt::AlignLeft, 360, 60)).field(QStringLiteral("Document Name"), font(22, true, kAccent));
    w.para(block(Qt::AlignLeft, 0, 60))
        .field(QStringLiteral("Document Copy"), font(11, true, QColor(192, 0, 0)), QStringLiteral("Document Copy"));
}

// The customer's address on the left, the document details on the right.
void addressAndDetails(StyleWriter& w, const QString& addressCaption)
{
    // The middle column of 2 per cent stays empty and serves as the gap between the address and
    // the details.
    QTextTable* t = w.table(1, {40, 2, 58});
    StyleWriter left = cellWriter(t, 0, 0);
    left.para(block()).text(addressCaption, font(8, true, kMuted));
    left.para(block(Qt::AlignLeft, 40)).field(QStringLiteral("Customer Name"), font(10, true));
    left.para(block()).field(QStringLiteral("Document Address"), font(10));
    left.para(block()).field(QStringLiteral("Customer Tax Ref"), font(9), QStringLiteral("<"));
    // The details table: captions over values, filled by the "Details" field.
    StyleWriter right = cellWriter(t, 0, 2);
    // Qt keeps a paragraph before a nested table, so this one is made 2 points high to keep the
    // table near the top of the cell. The paragraph after the table is shrunk in the same way
    // below.
    right.para(block(Qt::AlignLeft, 0, 0), font(2));
    QTextTable* d = right.table(2, {100}, true);
    cellWriter(d, 0, 0).para(block()).text(QStringLiteral("Detail"), font(7, true, kMuted));
    shadeCell(d, 0, 0, kShade);
    cellWriter(d, 1, 0).para(block()).field(QStringLiteral("Details"), font(9, true));
    shadeCell(d, 1, 0, kShade);
    right.para(block(), font(2));
}

// A table of lines: a caption row in the accent colour over one row that the
// merge repeats, with a title row above them when given (it goes with the
// table when the document has no such lines).
void itemsTable(StyleWriter& w, const QString& field, const QString& placeholder, const QString& heading = QString())
{
    // The rows below are counted from top. Without a heading the table has 2 rows, with the
    // captions in row 0 and the repeated row in row 1; with one it has 3 and both move down by
    // one.
    const int top = heading.isEmpty() ? 0 : 1;
    QTextTable* t = w.table(2 + top, {100});
    if (top)
        cellWriter(t, 0, 0).para(block(Qt::AlignLeft, 120)).text(heading, font(9, true, kAccent));
    // White text is readable only on the accent background that the next call gives this cell, so
    // the two belong together.
    cellWriter(t, top, 0).para(block()).text(placeholder, font(9, true, Qt::white));
    shadeCell(t, top, 0, kAccent);
    cellWriter(t, top + 1, 0).para(block()).field(field, font(9));
    ruleUnder(t, top + 1, 0, kRule, 8);
}

// Between the items and the totals: what the tax codes of the lines mean,
// when they are of more than one category; a thin gap otherwise.
void taxLegend(StyleWriter& w)
{
    w.para(block(Qt::AlignLeft, 40), font(4)).field(QStringLiteral("Document Tax Legend"), font(8, false, kMuted));
}

// The totals under the total column, the last amount in bold.
void totalsTable(StyleWriter& w)
{
    // A single row holds both fields: captions right-aligned in 80 per cent of the width, amounts
    // in the shaded 20 per cent beside them. The table is marked to stay together.
    QTextTable* t = w.table(1, {80, 20}, true);
    cellWriter(t, 0, 0).para(block(Qt::AlignRight)).field(QStringLiteral("Totals Text"), font(10));
    cellWriter(t, 0, 1).para(block(Qt::AlignRight)).field(QStringLiteral("Totals Amount"), font(10));
    shadeCell(t, 0, 1, kShade);
}

void termsAndMessage(StyleWriter& w, bool terms)
{
    if (terms) {
        w.para(block(Qt::AlignLeft, 200))
            .text(QStringLiteral("Terms: "), font(9, true, kMuted))
            .field(QStringLiteral("Document Terms Description"), font(9), QStringLiteral("<"));
    }
    // Whichever paragraph comes first in this group carries the wide gap of 200 twips. With terms
    // above them the notes need only 60.
    w.para(block(Qt::AlignLeft, terms ? 60 : 200))
        .text(QStringLiteral("Notes: "), font(9, true, kMuted))
        .field(QStringLiteral("Document Info"), font(9), QStringLiteral("<"));
    w.para(block(Qt::AlignLeft, 160)).field(QStringLiteral("Document Message"), font(10, false, kAccent, true));
}

// The page header (from page 2) and the footer line, as template sections.
void pageSections(StyleWriter& w)
{
    // A section is bracketed by two plain paragraphs, a line that starts with [*] and names it and
    // a line with [end]. The markers are ordinary text in the style, so each opening line needs
    // its closing one after the content.
    w.para(block()).text(QStringLiteral("[*] Page Header"), font(8, false, kMuted));
    w.para(block(Qt::AlignRight))
        .field(QStringLiteral("Company Name"), font(8, true, kAccent))
        .text(QStringLiteral("  |  "), font(8, false, kMuted))
        .field(QStringLiteral("Document Name"), font(8))
        .text(QStringLiteral(" "), font(8))
        .field(QStringLiteral("Document Number"), font(8))
        .text(QStringLiteral(" (continued)"), font(8));
    w.para(block()).text(QStringLiteral("[end]"), font(8, false, kMuted));
    w.para(block()).text(QStringLiteral("[*] Page Footer"), font(8, false, kMuted));
    w.para(block(Qt::AlignHCenter))
        .field(QStringLiteral("Company Name"), font(7, false, kMuted))
        .text(QStringLiteral("  |  "), font(7, false, kMuted))
        .field(QStringLiteral("Company Email"), font(7, false, kMuted));
    w.para(block()).text(QStringLiteral("[end]"), font(8, false, kMuted));
}

// The slip the customer cuts off and sends back with the payment.
void remittanceSlip(StyleWriter& w, const QString& reference)
{
    // Opens a section that stays open through the tables below and is closed by the [end]
    // paragraph at the bottom of this function. Anything added to the slip has to go between the
    // two.
    w.para(block()).text(QStringLiteral("[*] Document Footer"), font(8, false, kMuted));
    w.para(block(Qt::AlignLeft, 200))
        .field(QStringLiteral("Document Footer"), font(12, true, kAccent))
        // Only a remittance asks for the part back; a cash sale's receipt
        // slip stands alone.
        .field(QStringLiteral("Footer Pay To"), font(8, false, kMuted, true),
               QStringLiteral("    Please return this part with your payment"));
    QTextTable* parties = w.table(1, {50, 50});
    StyleWriter from = cellWriter(parties, 0, 0);
    from.para(block()).text(QStringLiteral("From"), font(8, true, kMuted));
    from.para(block()).field(QStringLiteral("Customer Name"), font(9, true));
    from.para(block())
        .text(reference, font(9, false, kMuted))
        .field(QStringLiteral("Customer Code"), font(9), QStringLiteral("<"));
    StyleWriter to = cellWriter(parties, 0, 1);
    to.para(block()).text(QStringLiteral("To"), font(8, true, kMuted));
    to.para(block()).field(QStringLiteral("Company Name"), font(9, true));
    to.para(block()).field(QStringLiteral("Company Mailing Address,"), font(9));
    // Kept together so that the caption row and the row of the Footer field do not part at a page
    // break.
    QTextTable* amounts = w.table(2, {100}, true);
    cellWriter(amounts, 0, 0).para(block()).text(QStringLiteral("Remittance"), font(8, true, kMuted));
    ruleUnder(amounts, 0, 0, kAccent, 10);
    cellWriter(amounts, 1, 0).para(block()).field(QStringLiteral("Footer"), font(10, true));
    ruleUnder(amounts, 1, 0, kRule, 8);
    // The payment line and the deposit caption sit in separate one-cell tables, so that either can
    // be dropped without the other.
    QTextTable* payTo = w.table(1, {100});
    cellWriter(payTo, 0, 0)
        .para(block(Qt::AlignLeft, 80))
        .field(QStringLiteral("Footer Pay To"), font(9), QStringLiteral("Cheques payable to the company above."));
    // The deposit caption has a table of its own, which goes when there are
    // no bank details to follow it.
    QTextTable* payBank = w.table(1, {100});
    cellWriter(payBank, 0, 0)
        .para(block())
        .field(QStringLiteral("Footer Pay Bank"), font(9), QStringLiteral("Or pay by direct deposit:"));
    w.para(block()).field(QStringLiteral("Footer Bank Full"), font(9));
    w.para(block()).text(QStringLiteral("[end]"), font(8, false, kMuted));
}

// The measures are in twips: 11906 by 16838 is A4 upright. The side margins of 850 leave 11906 -
// 1700 = 10206 twips, about 18 cm, for the text.
void setPage(RichDocument& doc)
{
    doc.page.paperWidth = 11906;
    doc.page.paperHeight = 16838;
    doc.page.marginLeft = 850;
    doc.page.marginRight = 850;
    doc.page.marginTop = 1000;
    doc.page.marginBottom = 850;
    doc.page.headerY = 450;
    doc.page.footerY = 400;
}

// Letterhead and title are common to the types; the switch adds the rest. A type without a case
// would get only those two parts, but BuildDefaultStyle() turns unknown types away before this is
// called.
RichDocument build(int type, const Look& look)
{
    RichDocument doc;
    setPage(doc);
    StyleWriter w{QTextCursor(doc.body())};
    // The paragraph Qt keeps before the first table stays as small as it can.
    w.para(block(), font(2));
    letterhead(w, look);
    title(w);
    switch (type) {
    case kInvoiceType:
        addressAndDetails(w, QStringLiteral("INVOICE TO"));
        // The writer is in the paragraph left after the details table. Giving it a 6 point font
        // makes it a narrow gap before the next table; the other small paragraphs between tables
        // do the same.
        w.para(block(), font(6));
        itemsTable(w, QStringLiteral("Items"), QStringLiteral("Description"));
        taxLegend(w);
        totalsTable(w);
        termsAndMessage(w, true);
        pageSections(w);
        remittanceSlip(w, QStringLiteral("Customer code "));
        break;
    case kQuoteType:
        addressAndDetails(w, QStringLiteral("QUOTATION FOR"));
        w.para(block(), font(6));
        itemsTable(w, QStringLiteral("Items"), QStringLiteral("Description"));
        taxLegend(w);
        totalsTable(w);
        termsAndMessage(w, true);
        w.para(block(Qt::AlignLeft, 200))
            .text(QStringLiteral("We look forward to working with you. This quotation is valid until the date shown above."),
                  font(9, false, kMuted));
        pageSections(w);
        break;
    // A credit note has nothing to pay, so it gets neither the terms line nor a remittance slip.
    case kCreditNoteType:
        addressAndDetails(w, QStringLiteral("CREDIT TO"));
        w.para(block(), font(6));
        itemsTable(w, QStringLiteral("Items"), QStringLiteral("Description"));
        taxLegend(w);
        totalsTable(w);
        termsAndMessage(w, false);
        pageSections(w);
        break;
    case kReceiptType:
        addressAndDetails(w, QStringLiteral("RECEIVED FROM"));
        w.para(block(), font(4));
        // Items takes the invoices and Items2 the credit notes. Each table has its own heading
        // row, so the heading can disappear together with its table.
        itemsTable(w, QStringLiteral("Items"), QStringLiteral("Invoice"), QStringLiteral("Invoices paid"));
        w.para(block(), font(4));
        itemsTable(w, QStringLiteral("Items2"), QStringLiteral("Credit Note"), QStringLiteral("Credits applied"));
        w.para(block(), font(4));
        totalsTable(w);
        termsAndMessage(w, false);
        pageSections(w);
        break;
    case kStatementType:
        addressAndDetails(w, QStringLiteral("STATEMENT FOR"));
        w.para(block(), font(6));
        itemsTable(w, QStringLiteral("Items"), QStringLiteral("Transaction"));
        w.para(block(), font(4));
        itemsTable(w, QStringLiteral("Items2"), QStringLiteral("Period"), QStringLiteral("Account ageing"));
        // A statement has no totals table; this line shows the balance in its place, between the
        // ageing table and the notes.
        w.para(block(Qt::AlignLeft, 160))
            .text(QStringLiteral("Balance due: "), font(11, true, kAccent))
            .field(QStringLiteral("Document Total Due"), font(11, true, kAccent));
        termsAndMessage(w, false);
        pageSections(w);
        remittanceSlip(w, QStringLiteral("Customer code "));
        break;
    default:
        break;
    }
    // Ends the document with a paragraph 2 points high, so that the last block takes hardly any
    // room.
    w.para(block(), font(2));
    return doc;
}

} // namespace

// An empty list marks a type that has no styles. Both functions below go through this list, so for
// such a type one returns an empty document and the other writes nothing.
QStringList DefaultStyleNames(int type)
{
    if (StyleTypeName(type).isEmpty())
        return {};
    return {QLatin1String(kDefaultStyleName), QStringLiteral("Bold Right logo")};
}

RichDocument BuildDefaultStyle(int type, const QString& fullName)
{
    // The name must match a whole style name, but letter case is ignored.
    if (!DefaultStyleNames(type).contains(fullName, Qt::CaseInsensitive))
        return RichDocument();
    Look look;
    // The layout is read from the name itself, so a new style with the word Right in its name
    // would get its logo on the right. For example, "bold right logo" passes the check above and
    // sets logoRight.
    look.logoRight = fullName.contains(QLatin1String("Right"), Qt::CaseInsensitive);
    return build(type, look);
}

int InstallDefaultStyles(int type, const QString& folder)
{
    int written = 0;
    const QDir dir(folder);
    // The folder is listed once and the names compared without regard to case. A plain test for
    // the file would miss one that differs only in case where the file system tells them apart,
    // and a user's style would get a near twin.
    const QStringList present = dir.entryList(QDir::Files);
    for (const QString& name : DefaultStyleNames(type)) {
        const QString file = name + QLatin1String(kStyleExtension);
        if (present.contains(file, Qt::CaseInsensitive))
            continue;
        // A style that can't be written is left out of the count and the loop goes on with the
        // next, so a result of 0 can mean that the files were there already or that writing
        // failed.
        if (WriteRtfFile(dir.filePath(file), BuildDefaultStyle(type, name)))
            ++written;
    }
    return written;
}

} // namespace qm
