/*
 * Builds filled MergeData objects and pieces of RTF, so that a test can merge a known document
 * into a template it writes itself. The document functions start from an empty MergeData or from a
 * finished invoice, set texts under field numbers and store tables under a MergeTableId.
 * standInParse, kept in the data as its parser, turns the names written in a template into the
 * same numbers, so the name list and the numbers passed to setText have to agree. Amounts and
 * dates are literals or follow from the line index, which keeps the results repeatable.
 */
#pragma once

// Merge data for the template tests: a stand-in for the document's merge
// field names (the field table the real merge data brings) and sample
// documents of a small business, filled the way the document data fills them.

#include "output/templates/template_merge.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace qmtest {

// The field names and numbers of the document merge, as templates write them.
inline const QList<QPair<QString, int>>& standInFieldNames()
{
    // Built once, on the first call, and shared by reference afterwards. The numbers have gaps
    // (there is no 4, 6 or 11), so a position in the list is not a field number. A new name has to
    // differ from the others in more than letter case, because standInParse ignores case.
    static const QList<QPair<QString, int>> names = {
        {QStringLiteral("Company Name"), 1}, {QStringLiteral("Company Mailing Address"), 2},
        {QStringLiteral("Company Street Address"), 3}, {QStringLiteral("Company Phone"), 5},
        {QStringLiteral("Company Email"), 7}, {QStringLiteral("Company WebSite"), 8},
        {QStringLiteral("Company Tax Number"), 9}, {QStringLiteral("Company Tax Type"), 10},
        {QStringLiteral("Company Bank Details"), 12}, {QStringLiteral("Company Bank Account Number"), 13},
        {QStringLiteral("Company Bank Account Name"), 14}, {QStringLiteral("Company Logo"), 15},
        {QStringLiteral("Customer Name"), 16}, {QStringLiteral("Customer Code"), 17},
        {QStringLiteral("Customer Mailing Address"), 18}, {QStringLiteral("Customer Street Address"), 19},
        {QStringLiteral("Document Address"), 20}, {QStringLiteral("Customer Contact"), 21},
        {QStringLiteral("Customer Fax"), 23}, {QStringLiteral("Customer Tax Ref"), 26},
        {QStringLiteral("Document Name"), 27}, {QStringLiteral("Document Type"), 28},
        {QStringLiteral("Document Number"), 29}, {QStringLiteral("Document Terms Text"), 30},
        {QStringLiteral("Document Terms Amount"), 31}, {QStringLiteral("Document Terms Description"), 32},
        {QStringLiteral("Document Info"), 33}, {QStringLiteral("Document Date"), 34},
        {QStringLiteral("Document Due"), 35}, {QStringLiteral("Document Gross Total"), 36},
        {QStringLiteral("Document Total Due"), 42}, {QStringLiteral("Document Footer"), 44}, {QStringLiteral("Document Reference"), 45},
        {QStringLiteral("Document Copy"), 47}, {QStringLiteral("Item Code"), 48},
        {QStringLiteral("Item Description"), 49}, {QStringLiteral("Item Quantity"), 50},
        {QStringLiteral("Item Units"), 51}, {QStringLiteral("Item Price"), 52},
        {QStringLiteral("Item Tax Amount"), 53}, {QStringLiteral("Item Discount"), 54},
        {QStringLiteral("Item Total"), 55}, {QStringLiteral("Item Tax Code"), 56},
        {QStringLiteral("Item Tax Percent"), 57}, {QStringLiteral("Item Date"), 58},
        {QStringLiteral("Item Document"), 59}, {QStringLiteral("Items"), 60}, {QStringLiteral("Items2"), 61},
        {QStringLiteral("Details"), 62}, {QStringLiteral("Footer"), 63}, {QStringLiteral("Footer Pay To"), 64},
        {QStringLiteral("Footer Pay Bank"), 65}, {QStringLiteral("Footer Bank Full"), 66},
        {QStringLiteral("Document Message"), 67}, {QStringLiteral("Document QMRK number"), 68},
        {QStringLiteral("Document Date Label"), 69}, {QStringLiteral("Totals Text"), 72},
        {QStringLiteral("Totals Amount"), 73},
    };
    return names;
}

// Reduces the written text to a plain name and looks that up. "Credit Customer Name," loses its
// comma and its prefix, matches 16 and sets credit; "Company Mailing Address," gives 2 with the
// separator ", ". A name that is not in the list leaves number at the default of MergeFieldRef.
inline qm::MergeFieldRef standInParse(const QString& written)
{
    qm::MergeFieldRef ref;
    QString name = written.trimmed();
    // A comma left at the end would defeat the exact comparison with the list.
    if (name.endsWith(u','))
        name.chop(1);
    // The word counts anywhere in the name and in any letter case. The prefix is then cut out
    // together with its space, since the list holds the plain names.
    ref.credit = name.contains(QLatin1String("credit"), Qt::CaseInsensitive);
    if (ref.credit)
        name = name.remove(QStringLiteral("Credit "), Qt::CaseInsensitive);
    // The scan runs to the end of the list; as no two names are equal, at most one entry sets the
    // number.
    for (const auto& [n, number] : standInFieldNames())
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            ref.number = number;
    // Address fields hold several lines, and their separator follows the way the field was
    // written. The check reads written because name has already lost its comma. Other fields keep
    // the default separator.
    if (ref.number == 2 || ref.number == 3 || (ref.number >= 18 && ref.number <= 20))
        ref.separator = written.contains(u',') ? QStringLiteral(", ") : QStringLiteral("\r");
    return ref;
}

// The braces fill MergeColumn by position, so the arguments have to follow its member order. Field
// 0 is not in standInFieldNames and goes with columns such as those of the details and footer
// tables. The widths of a table built here add up to 10000, as in 1100 + 4900 + 900 + 1500 + 1600
// for the invoice items; keep that sum when adding a column.
inline qm::MergeColumn column(const QString& caption, int field, int width, const QStringList& rows)
{
    return qm::MergeColumn{caption, field, width, rows};
}

// The defaults describe an Australian company; the other two companies start from them and
// overwrite what differs. A new member therefore needs a default that suits those too, or a line
// in their functions.
struct SampleCompany
{
    QString name = QStringLiteral("Harbour Supplies Pty Ltd");
    QStringList address = {QStringLiteral("PO Box 412"), QStringLiteral("Fremantle WA 6160")};
    // The label that goes with taxNumber; the tax itself is named by taxName, which sampleInvoice
    // puts into captions.
    QString taxType = QStringLiteral("ABN");
    QString taxNumber = QStringLiteral("53 004 085 616");
    QString phone = QStringLiteral("(08) 9335 1200");
    QString email = QStringLiteral("accounts@harboursupplies.com.au");
    QString bank = QStringLiteral("Westpac, Fremantle");
    // Reaches the document through the merge flags, as the bank branch, and not through a numbered
    // text.
    QString bsb = QStringLiteral("036-102");
    QString account = QStringLiteral("228 913");
    QString taxName = QStringLiteral("GST");
    // When true, sampleInvoice uses the title "Tax Invoice"; otherwise it makes the title from
    // taxName.
    bool australia = true;
};

// taxName keeps its default, so an invoice of this company is titled "GST Invoice". bsb keeps its
// default as well.
inline SampleCompany newZealandCompany()
{
    SampleCompany c;
    c.name = QStringLiteral("Kauri Joinery Ltd");
    c.address = {QStringLiteral("14 Totara Street"), QStringLiteral("Whangarei 0110")};
    c.taxType = QStringLiteral("GST No");
    c.taxNumber = QStringLiteral("94-222-361");
    c.phone = QStringLiteral("09 438 2210");
    c.email = QStringLiteral("office@kaurijoinery.co.nz");
    c.bank = QStringLiteral("ASB Bank, Whangarei");
    c.account = QStringLiteral("12-3079-0456789-00");
    c.australia = false;
    return c;
}

// Changes taxName too, which gives the title "VAT Invoice" and the totals caption "Includes VAT
// of".
inline SampleCompany ukCompany()
{
    SampleCompany c;
    c.name = QStringLiteral("Pennine Print & Sign Ltd");
    c.address = {QStringLiteral("Unit 4, Mill Lane"), QStringLiteral("Hebden Bridge HX7 8AD")};
    c.taxType = QStringLiteral("VAT Reg No");
    c.taxNumber = QStringLiteral("GB 284 1130 62");
    c.phone = QStringLiteral("01422 843 120");
    c.email = QStringLiteral("sales@pennineprint.co.uk");
    c.bank = QStringLiteral("Yorkshire Bank, Halifax");
    c.account = QStringLiteral("05-07-62 31887420");
    c.taxName = QStringLiteral("VAT");
    c.australia = false;
    return c;
}

// Writes the company part of a document. One address serves as both mailing and street address,
// and the company name doubles as the name of the bank account. Addresses go into texts directly
// as lists of lines, while single texts go through setText.
inline void fillCompany(qm::MergeData& d, const SampleCompany& c)
{
    d.parser = standInParse;
    d.setText(1, c.name);
    d.texts[2] = c.address;
    d.texts[3] = c.address;
    d.setText(5, c.phone);
    d.setText(7, c.email);
    d.setText(9, c.taxNumber);
    d.setText(10, c.taxType);
    d.setText(12, c.bank);
    d.setText(13, c.account);
    d.setText(14, c.name);
    d.mergeFlags.australia = c.australia;
    d.mergeFlags.bankBranch = c.bsb;
    d.mergeFlags.showBankDetails = true;
}

// Writes the same customer for each kind of document. The document address (20) repeats the
// mailing address (18), attention line included. The street address (19) gets no text, so a
// template that uses it meets a field without data.
inline void fillCustomer(qm::MergeData& d)
{
    d.setText(16, QStringLiteral("Bayside Marine Services"));
    d.setText(17, QStringLiteral("BAYSIDE"));
    d.texts[18] = {QStringLiteral("Attn: Accounts Payable"), QStringLiteral("22 Mews Road"),
                   QStringLiteral("Fremantle WA 6160")};
    d.texts[20] = d.texts[18];
    d.setText(21, QStringLiteral("Ms Jo Tran"));
}

// An invoice of `lines` item lines, numbered 1042, with totals, a details
// row and, when asked, a remittance advice.
inline qm::MergeData sampleInvoice(int lines, bool remittance, const SampleCompany& company = SampleCompany())
{
    // Three lines give 1 x $12.50, 4 x $56.25 and 7 x $100.00, a total of $937.50. With lines at 0
    // there is no Items table, but the totals are still filled and read $0.00.
    qm::MergeData d;
    fillCompany(d, company);
    fillCustomer(d);
    d.setText(27, company.australia ? QStringLiteral("Tax Invoice") : company.taxName + QStringLiteral(" Invoice"));
    d.setText(28, QStringLiteral("Invoice"));
    d.setText(29, QStringLiteral("1042"));
    d.setText(34, QStringLiteral("14-Mar-25"));
    // Thirty days after the document date, in step with the terms text below. The details table
    // and the remittance advice repeat the dates as literals, so a change here has to be made
    // there too.
    d.setText(35, QStringLiteral("13-Apr-25"));
    d.setText(32, QStringLiteral("Payment within 30 days of the invoice date."));
    d.setText(67, QStringLiteral("Thank you for your business!"));
    QStringList codes, descriptions, quantities, prices, totals;
    const QStringList names = {QStringLiteral("Marine rope 12 mm, per metre"), QStringLiteral("Stainless shackle 8 mm"),
                               QStringLiteral("Anti-fouling paint 4 L"), QStringLiteral("Bilge pump 750 GPH"),
                               QStringLiteral("Deck cleat 150 mm"), QStringLiteral("Labour: rigging inspection")};
    // Amounts are whole cents in integers, so the sum is exact and the printed line totals add up
    // to it.
    qint64 sum = 0;
    for (int i = 0; i < lines; ++i) {
        // Runs through 1, 4, 7, 3, 6, 2, 5 and then starts again.
        const int qty = 1 + (i * 3) % 7;
        // Starts at $12.50 and rises by $43.75 a line, with the rise wrapping at $200.00: index 4
        // costs $187.50 and index 5 costs $31.25.
        const qint64 cents = 1250 + (i * 4375) % 20000;
        sum += qty * cents;
        codes << QStringLiteral("HS%1").arg(100 + i);
        // Six names serve a list of any length; the seventh line starts again with the rope, under
        // the new code HS106.
        descriptions << names[i % names.size()];
        quantities << QString::number(qty);
        // The cents are padded with a zero to two digits, so 1205 would read $12.05 and not $12.5.
        prices << QStringLiteral("$%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
        const qint64 t = qty * cents;
        totals << QStringLiteral("$%1.%2").arg(t / 100).arg(t % 100, 2, 10, QLatin1Char('0'));
    }
    const auto money = [](qint64 c) {
        return QStringLiteral("$%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
    };
    qm::MergeTable items;
    items.cellFlag = 1;
    items.columns = {column(QStringLiteral("Code"), 48, 1100, codes),
                     column(QStringLiteral("Description"), 49, 4900, descriptions),
                     column(QStringLiteral("Qty"), 50, 900, quantities),
                     column(QStringLiteral("Price"), 52, 1500, prices),
                     column(QStringLiteral("Total"), 55, 1600, totals)};
    // An invoice without lines gets no Items entry at all, which is not the same as a table whose
    // columns have no rows.
    if (lines > 0)
        d.tables[qm::MergeTableId::Items] = items;
    qm::MergeTable totalsTable;
    totalsTable.tableFlag = true;
    // The order counts, because sampleQuote and sampleCreditNote rename entry 0 by its position.
    // The second row gives the tax within the total as one eleventh, the share of a 10% tax in a
    // tax-inclusive amount. Integer division drops the fraction: 93750 / 11 = 8522, shown as
    // $85.22.
    totalsTable.totals = {{QStringLiteral("Total Amount Payable"), money(sum), true},
                          {QStringLiteral("Includes ") + company.taxName + QStringLiteral(" of"), money(sum / 11), false}};
    d.tables[qm::MergeTableId::Totals] = totalsTable;
    d.setText(36, money(sum));
    qm::MergeTable details;
    details.tableFlag = true;
    details.columns = {column(QStringLiteral("Invoice No"), 0, 3000, {QStringLiteral("1042")}),
                       column(QStringLiteral("Date"), 0, 3500, {QStringLiteral("14-Mar-25")}),
                       column(QStringLiteral("Due Date"), 0, 3500, {QStringLiteral("13-Apr-25")})};
    d.tables[qm::MergeTableId::Details] = details;
    // Flag, heading text and footer table belong together and are set in one place. The amount
    // paid is a single space, not an empty string.
    if (remittance) {
        d.mergeFlags.remittance = true;
        d.setText(44, QStringLiteral("REMITTANCE ADVICE"));
        qm::MergeTable footer;
        footer.columns = {column(QStringLiteral("Invoice No"), 0, 2500, {QStringLiteral("1042")}),
                          column(QStringLiteral("Due Date"), 0, 2500, {QStringLiteral("13-Apr-25")}),
                          column(QStringLiteral("Amount Payable"), 0, 2500, {money(sum)}),
                          column(QStringLiteral("Amount Paid"), 0, 2500, {QStringLiteral(" ")})};
        d.tables[qm::MergeTableId::Footer] = footer;
    }
    return d;
}

// Takes the invoice of three lines, so the quoted total is $937.50, and overwrites what names the
// document. Texts that are not replaced, such as the two dates, stay as the invoice set them.
inline qm::MergeData sampleQuote(const SampleCompany& company = SampleCompany())
{
    qm::MergeData d = sampleInvoice(3, false, company);
    d.setText(27, QStringLiteral("Quotation"));
    d.setText(28, QStringLiteral("Quote"));
    d.setText(29, QStringLiteral("318"));
    // sampleInvoice stores two totals rows for any number of lines, so index 0 exists here.
    d.tables[qm::MergeTableId::Totals].totals[0].caption = QStringLiteral("Total Quoted Amount");
    // Replacing just the columns keeps the tableFlag that sampleInvoice set on this table.
    d.tables[qm::MergeTableId::Details].columns = {
        column(QStringLiteral("Quote No"), 0, 3000, {QStringLiteral("318")}),
        column(QStringLiteral("Date"), 0, 3500, {QStringLiteral("14-Mar-25")}),
        column(QStringLiteral("Valid Until"), 0, 3500, {QStringLiteral("13-Apr-25")})};
    return d;
}

// Starts from an invoice of one line, so the total is $12.50 and the tax in it $1.13. The payment
// terms (32) are removed and not blanked, which leaves no entry under that number.
inline qm::MergeData sampleCreditNote(const SampleCompany& company = SampleCompany())
{
    qm::MergeData d = sampleInvoice(1, false, company);
    d.setText(27, QStringLiteral("Adjustment Note"));
    d.setText(28, QStringLiteral("Credit Note"));
    d.setText(29, QStringLiteral("57"));
    d.texts.remove(32);
    d.setText(33, QStringLiteral("Returned: one bilge pump, faulty on arrival."));
    d.tables[qm::MergeTableId::Totals].totals[0].caption = QStringLiteral("Total Amount Credited");
    d.tables[qm::MergeTableId::Details].columns = {
        column(QStringLiteral("Credit Note No"), 0, 5000, {QStringLiteral("57")}),
        column(QStringLiteral("Date"), 0, 5000, {QStringLiteral("18-Mar-25")})};
    return d;
}

// A receipt that pays two invoices and applies a credit note; without
// invoices it only applies credit.
inline qm::MergeData sampleReceipt(bool creditOnly, const SampleCompany& company = SampleCompany())
{
    // Invoices go to Items and credit notes to Items2. The amounts belong together: $1,267.50 +
    // $44.00 paid, less $412.50 credited, leaves the $899.00 shown both as receipt total and as
    // amount received.
    qm::MergeData d;
    fillCompany(d, company);
    fillCustomer(d);
    d.setText(27, QStringLiteral("Receipt"));
    d.setText(28, QStringLiteral("Receipt"));
    d.setText(29, QStringLiteral("2231"));
    d.setText(30, QStringLiteral("Direct Deposit"));
    d.setText(34, QStringLiteral("20-Mar-25"));
    d.setText(67, QStringLiteral("Thank you for your payment."));
    if (!creditOnly) {
        qm::MergeTable paid;
        // The second invoice is paid in part, $44.00 of $88.00, so the two amount columns differ
        // in one row.
        paid.columns = {column(QStringLiteral("Invoice No"), 59, 2100, {QStringLiteral("1042"), QStringLiteral("1047")}),
                        column(QStringLiteral("Invoice Date"), 58, 2100, {QStringLiteral("14-Mar-25"), QStringLiteral("17-Mar-25")}),
                        column(QStringLiteral("Invoice Amount"), 52, 2900, {QStringLiteral("$1,267.50"), QStringLiteral("$88.00")}),
                        column(QStringLiteral("Paid"), 55, 2900, {QStringLiteral("$1,267.50"), QStringLiteral("$44.00")})};
        d.tables[qm::MergeTableId::Items] = paid;
    }
    qm::MergeTable credits;
    credits.columns = {column(QStringLiteral("Credit Note No"), 59, 2100, {QStringLiteral("57")}),
                       column(QStringLiteral("Credit Note Date"), 58, 2100, {QStringLiteral("18-Mar-25")}),
                       column(QStringLiteral("Credit Note Amount"), 52, 2900, {QStringLiteral("$412.50")}),
                       column(QStringLiteral("Credited"), 55, 2900, {QStringLiteral("$412.50")})};
    d.tables[qm::MergeTableId::Items2] = credits;
    // Equals the width of the amount columns in both tables above; change them together.
    d.mergeFlags.amountColumnWidth = 2900;
    qm::MergeTable totals;
    totals.tableFlag = true;
    totals.totals = {{QStringLiteral("Receipt Total"), creditOnly ? QStringLiteral("$0.00") : QStringLiteral("$899.00"), true}};
    d.tables[qm::MergeTableId::Totals] = totals;
    qm::MergeTable details;
    details.columns = {column(QStringLiteral("Receipt No"), 0, 2500, {QStringLiteral("2231")}),
                       column(QStringLiteral("Date"), 0, 2500, {QStringLiteral("20-Mar-25")}),
                       column(QStringLiteral("Amount Received"), 0, 2500, {creditOnly ? QStringLiteral("$0.00") : QStringLiteral("$899.00")}),
                       column(QStringLiteral("Paid by"), 0, 2500, {QStringLiteral("Direct Deposit")})};
    d.tables[qm::MergeTableId::Details] = details;
    return d;
}

// A statement over every ageing period, with its remittance slip.
inline qm::MergeData sampleStatement(const SampleCompany& company = SampleCompany())
{
    // The figures are typed in and have to be kept in step by hand. The debits 320.00 + 214.90 +
    // 313.00 + 1,267.50 make the closing balance of $2,115.40, which comes back in texts 36 and
    // 42, in the ageing table and on the slip. No Totals table is filled.
    qm::MergeData d;
    fillCompany(d, company);
    fillCustomer(d);
    d.setText(27, QStringLiteral("Statement"));
    d.setText(28, QStringLiteral("Statement"));
    d.setText(29, QStringLiteral("12"));
    d.setText(34, QStringLiteral("31-Mar-25"));
    d.setText(36, QStringLiteral("$2,115.40"));
    d.setText(42, QStringLiteral("$2,115.40"));
    d.setText(44, QStringLiteral("REMITTANCE ADVICE"));
    d.setText(67, QStringLiteral("Thank you for your business!"));
    qm::MergeTable moves;
    // Rows are matched by position across the columns, so each list has six entries, and an empty
    // string holds the place where a row has no amount. Debit and Credit share field 52, so a
    // field number does not single out one column here.
    moves.columns = {
        column(QStringLiteral("Date"), 58, 1700, {QStringLiteral("01-Dec-24"), QStringLiteral("12-Dec-24"), QStringLiteral("20-Jan-25"), QStringLiteral("03-Feb-25"), QStringLiteral("14-Mar-25"), QStringLiteral("31-Mar-25")}),
        column(QStringLiteral("Details"), 49, 3300, {QStringLiteral("Brought forward"), QStringLiteral("Invoice 1011"), QStringLiteral("Invoice 1020"), QStringLiteral("Invoice 1031"), QStringLiteral("Invoice 1042"), QStringLiteral("Closing Balance")}),
        column(QStringLiteral("Debit"), 52, 1600, {QString(), QStringLiteral("$320.00"), QStringLiteral("$214.90"), QStringLiteral("$313.00"), QStringLiteral("$1,267.50"), QString()}),
        column(QStringLiteral("Credit"), 52, 1600, {QString(), QString(), QString(), QString(), QString(), QString()}),
        column(QStringLiteral("Balance"), 55, 1800, {QStringLiteral("$0.00"), QStringLiteral("$320.00"), QStringLiteral("$534.90"), QStringLiteral("$847.90"), QStringLiteral("$2,115.40"), QStringLiteral("$2,115.40")})};
    d.tables[qm::MergeTableId::Items] = moves;
    qm::MergeTable ageing;
    // Ages count back from 31-Mar-25: invoice 1042 is 17 days old, 1031 is 56, 1020 is 70 and 1011
    // is 109, which puts one invoice in each period. The four periods add up to Total Due.
    ageing.columns = {column(QStringLiteral("Total Due"), 0, 2000, {QStringLiteral("$2,115.40")}),
                      column(QStringLiteral("1-30 Days"), 0, 2000, {QStringLiteral("$1,267.50")}),
                      column(QStringLiteral("31-60 Days"), 0, 2000, {QStringLiteral("$313.00")}),
                      column(QStringLiteral("61-90 Days"), 0, 2000, {QStringLiteral("$214.90")}),
                      column(QStringLiteral("91+ Days"), 0, 2000, {QStringLiteral("$320.00")})};
    d.tables[qm::MergeTableId::Items2] = ageing;
    qm::MergeTable details;
    details.columns = {column(QStringLiteral("Statement"), 0, 5000, {QStringLiteral("12")}),
                       column(QStringLiteral("Date"), 0, 5000, {QStringLiteral("31-Mar-25")})};
    d.tables[qm::MergeTableId::Details] = details;
    d.mergeFlags.remittance = true;
    qm::MergeTable footer;
    footer.columns = {column(QStringLiteral("Statement"), 0, 3300, {QStringLiteral("31-Mar-25")}),
                      column(QStringLiteral("Amount Payable"), 0, 3300, {QStringLiteral("$2,115.40")}),
                      column(QStringLiteral("Amount Paid"), 0, 3400, {QStringLiteral(" ")})};
    d.tables[qm::MergeTableId::Footer] = footer;
    return d;
}

// Small RTF building blocks for templates written in the tests.
inline QByteArray rtfField(const QByteArray& name, const QByteArray& own = QByteArray())
{
    // The field group holds the instruction first and then the result, the text shown for a field
    // that has not been merged. An empty own falls back to the name. Both go in unescaped, so a
    // brace or backslash in them would be read as RTF.
    return "{\\field{\\*\\fldinst { MERGEFIELD \"" + name + "\" }}{\\fldrslt {" + (own.isEmpty() ? name : own) +
           "}}}";
}

// Puts body on an A4 page of 11906 by 16838 twips with margins of 1134. That leaves 11906 - 2 x
// 1134 = 9638 twips for text, the figure rtfRow divides up, so the two have to change together.
// \fs counts half points, so the body starts at 10 points.
inline QByteArray rtfDocument(const QByteArray& body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
           "{\\stylesheet{\\s0 Normal;}{\\s1 Empty;}}"
           "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\n"
           "\\pard\\plain\\f0\\fs20 " +
           body + "}";
}

// One table row of equal cells across the text width (9638 twips).
inline QByteArray rtfRow(const QList<QByteArray>& cells, bool header = false)
{
    // The row definition has to come before the cell texts. \trhdr marks a heading row, which is
    // repeated when the table runs on to another page.
    QByteArray row = "\\trowd\\trgaph60" + QByteArray(header ? "\\trhdr" : "");
    // The list needs at least one cell, as its size is the divisor. Three cells get 3212 twips
    // each, and the two twips left over stay unused at the right.
    const int width = 9638 / int(cells.size());
    // \cellx takes the position of a cell's right edge and not its width, hence 3212, 6424 and
    // 9636 for three cells.
    for (int i = 0; i < cells.size(); ++i)
        row += "\\clbrdrb\\brdrs\\brdrw10\\cellx" + QByteArray::number(width * (i + 1));
    row += "\n\\pard\\plain\\intbl\\f0\\fs20 ";
    for (const QByteArray& c : cells)
        row += c + "\\cell ";
    // The paragraph reset after \row drops \intbl, so text that follows stands outside the table.
    return row + "\\row\n\\pard\\plain\\f0\\fs20 ";
}

} // namespace qmtest
