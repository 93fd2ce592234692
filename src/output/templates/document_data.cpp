/*
 * Turns a stored document into the data that a template is merged with, and writes the merged
 * result as a PDF. The entry points pass through buildInto(), which binds the record to a
 * TTemplates context and lets a DocumentBuilder fill that context with numbered texts, tables and
 * flags. These are then copied into MergeData, which is what the merge reads. Order matters: the
 * line table sets flags in the context, texts are stored before totals and details quote them, and
 * tables are sized before they are copied.
 */
#include "output/templates/document_data.h"

#include "core/day_dates.h"
#include "core/money.h"
#include "core/text_codec.h"
#include "output/templates/merge_fields.h"
#include "output/richtext/page_renderer.h"
#include "output/templates/templates.h"
#include "platform/service.h"
#include "settings/app_settings.h"
#include "settings/dir_manager.h"
#include "store/balances.h"
#include "store/document_names.h"
#include "store/document_rules.h"
#include "store/ledger_list.h"
#include "store/payment_methods.h"
#include "store/payment_terms_rules.h"
#include "store/receipt_rules.h"
#include "store/tollis_system.h"

#include <QFile>
#include <QSet>

#include <algorithm>

namespace qm {

namespace {

constexpr char16_t kDatePicture[] = u"dd-nnn-yy";
// Stands between the parts of a joined field while the texts are collected,
// so that the merge can join them with the separator each template asks for.
constexpr QChar kPartMark(0x1F);

// ---------------------------------------------------------------------------
// Texts

class DocumentBuilder
{
  public:
    // Country code 2 selects the United Kingdom wording and columns. The tax name is fetched once
    // and used in captions throughout.
    DocumentBuilder(TTollisSystem& sys, TTemplates& ctx)
        : sys_(sys), ctx_(ctx), uk_(sys.Country() == 2), taxName_(sys.TaxName())
    {
    }

    void invoice(const Invoice_Header_Rec& h);
    void quote(const Quote_Header_Rec& h);
    void creditNote(const Credit_Note_Header_Rec& h);
    void receipt(const Receipt_Header_Rec& h);
    void statement(const Ledger_Rec& entry);

    // These three are results for buildInto() to read after one of the document methods has run.
    // They keep their defaults where a method doesn't set them; a quote, for instance, is neither
    // a copy nor void by itself.
    bool copy = false;
    bool isVoid = false;
    QString taxLegend;

  private:
    QString money(Money amount) const { return FormatMoney(sys_.Company(), MoneyMask, true, amount, true); }
    static QString date(Date day) { return FormatJulDate(day, kDatePicture); }
    // Returns a reference to the context's text of that field number, so it serves for storing and
    // for reading back. Later lines reuse texts in this way, which makes the order of the
    // assignments matter.
    QString& text(int field) { return ctx_.MergeText(field); }
    void total(const QString& caption, const QString& value, bool bold = false)
    {
        ctx_.TotalsTable().totals.push_back(TMergeTotal{caption, value, bold});
    }
    // Adds a column with a single row: the details, footer and ageing tables lay their captions
    // side by side, with one value under each.
    static void detail(TMergeTable& table, const QString& caption, const QString& value, int field = 0)
    {
        AddMergeColumn(table, caption, quint8(field), 0).rows.append(value);
    }

    template <class Line> void itemsTable(const Line* first, bool taxRule, bool amountsShown, int ratePlaces);
    // What the codes of the tax column mean, in code order.
    QString legendOf(const QSet<qint32>& categories) const;
    // The settlement-discount figures of terms with a discount.
    void discountTotals(const Payment_Terms_Rec& terms, Money documentTotal, Money taxTotal);
    QString periodCaption(int period, const TAgedBalances& aged, int& counter) const;

    TTollisSystem& sys_;
    TTemplates& ctx_;
    const bool uk_;
    const QString taxName_;
};

// Works in two passes over the linked lines. The first finds out which columns are needed and sets
// the flags, then the columns are added, and the second pass fills one row per line. The columns
// have to be complete before the rows start, as a column added later would lack the rows before
// it.
template <class Line>
void DocumentBuilder::itemsTable(const Line* first, bool taxRule, bool amountsShown, int ratePlaces)
{
    QSet<qint32> categories;
    bool anyLine = false;
    for (const Line* l = first; l; l = l->Next.get()) {
        anyLine = true;
        // Comparing with a single space leaves out codes that are empty or just one blank, so they
        // don't bring up a Code column.
        if (l->Item_Code.text() > QLatin1String(" ")) ctx_.linesHaveCodes = true;
        // One line of any kind is enough for the Qty and Price columns; a document with no lines
        // shows neither.
        ctx_.linesHaveQuantities = ctx_.linesHavePrices = true;
        // Groups of zero or below mean no tax category and are not counted, so lines of one
        // category mixed with such lines still don't count as several.
        if (l->Tax_Group > 0) categories.insert(l->Tax_Group);
        if (l->Line_Discount != 0 && l->Quantity != 0) ctx_.linesHaveDiscounts = true;
    }
    ctx_.severalTaxCategories = categories.size() > 1;
    ctx_.unitedKingdom = uk_;

    TMergeTable& table = ctx_.ItemsTable();
    const bool amounts = !ctx_.hideItemAmounts;
    const bool quantities = !ctx_.hideQuantities;
    // The numbers 48 to 57 identify the columns, and the switch in the second pass uses them to
    // choose the cell's content. A new column needs a number here and a case there, or its cells
    // stay empty.
    if (ctx_.linesHaveCodes && !ctx_.hideItemCodes) AddMergeColumn(table, QStringLiteral("Code"), 48, 900);
    AddMergeColumn(table, QStringLiteral("Description"), 49, 0);
    if (quantities && ctx_.linesHaveQuantities) AddMergeColumn(table, QStringLiteral("Qty"), 50, 700);
    if (quantities && amounts && ctx_.linesHavePrices) AddMergeColumn(table, QStringLiteral("Price"), 52, 0);
    if (ctx_.linesHaveDiscounts) AddMergeColumn(table, QStringLiteral("Discount"), 54, 1200);
    // The codes are worth a column only when they differ between lines. The legend that explains
    // them is made under the same condition, so it can't appear without the column.
    if (amounts && ctx_.severalTaxCategories && taxRule) {
        AddMergeColumn(table, taxName_, 56, 700);
        taxLegend = legendOf(categories);
    }
    if (amounts && uk_ && taxRule) AddMergeColumn(table, taxName_ + QStringLiteral(" %"), 57, 700);
    if (amounts && amountsShown)
        AddMergeColumn(table, anyLine ? QStringLiteral("Total") : QStringLiteral("Amount"), 55, 0);

    const QString rateMask = ratePlaces == 3 ? QStringLiteral("###.##") : QStringLiteral("##.##");
    const QString blank = QStringLiteral(" ");
    for (const Line* l = first; l; l = l->Next.get()) {
        // A line with quantity zero is treated as plain text: it shows its code and description,
        // and the other columns get a blank.
        const bool none = l->Quantity == 0;
        for (TMergeColumn& column : table.columns) {
            QString cell;
            switch (column.fieldNumber) {
            case 48:
                cell = l->Item_Code.text();
                break;
            case 49:
                cell = FromWin1252(l->Item_Desc);
                break;
            case 50:
                if (none) {
                    cell = blank;
                } else {
                    cell = QuantityText(l->Quantity);
                    const QString unit = l->Unit_of_Sale.text().trimmed();
                    // The unit goes on a second line when the quantity has six or more characters
                    // and the unit more than one. So "10" and "kg" give "10 kg", "1250.5" and "kg"
                    // are split over two lines, and a unit of one letter stays beside its number.
                    if (!unit.isEmpty())
                        cell += (cell.size() >= 6 && unit.size() > 1 ? QStringLiteral("\n") : blank) + unit;
                }
                break;
            case 52:
                cell = none ? blank : money(l->Unit_Price);
                break;
            case 54:
                cell = none || l->Line_Discount == 0 ? blank : PercentText(l->Line_Discount);
                break;
            case 55:
                cell = none ? blank : money(l->Amount);
                break;
            case 56:
                cell = none ? blank : sys_.TaxCategories().CodeByLRN(l->Tax_Group);
                break;
            case 57:
                cell = none ? blank : RateToPicture(rateMask, l->Tax_Rate);
                break;
            default:
                break;
            }
            // Appended for every column, even when the cell is empty, so that row n of each column
            // belongs to the same line.
            column.rows.append(cell);
        }
    }
    SizeMergeColumns(table, false);
}

// Walks the stored list of categories and picks those in use, as a QSet has no order of its own to
// rely on. The result is empty when none of the categories is found.
QString DocumentBuilder::legendOf(const QSet<qint32>& categories) const
{
    QStringList parts;
    for (int i = 0; i < sys_.TaxCategories().Count(); ++i) {
        const Tax_Rec* tax = sys_.TaxCategories().Tax_At(i);
        if (!tax || !categories.contains(tax->LRN)) continue;
        QString meaning;
        // A zero rate is worded by country: "0%" after the tax name in the United Kingdom, "free"
        // elsewhere.
        if (tax->Rate == 0) {
            meaning = uk_ ? taxName_ + QStringLiteral(" 0%") : taxName_ + QStringLiteral(" free");
        } else {
            // The rate is in thousandths of a per cent.
            QString rate = QString::number(double(tax->Rate) / 1000.0, 'f', 3);
            while (rate.endsWith(QLatin1Char('0'))) rate.chop(1);
            // Removes the point left once the zeros are gone: 15000 gives "15.000", then "15." and
            // at last "15", while 12500 gives "12.500" and stops at "12.5".
            if (rate.endsWith(QLatin1Char('.'))) rate.chop(1);
            meaning = taxName_ + QLatin1Char(' ') + rate + QLatin1Char('%');
        }
        parts << tax->Code.text() + QStringLiteral(" = ") + meaning;
    }
    return parts.isEmpty() ? QString() : taxName_ + QStringLiteral(" codes: ") + parts.join(QStringLiteral(", "));
}

// Adds a total for payment within the discount period and leaves the discounted figure in text 31.
// The callers show that text in the details under the caption they keep in text 30, so the two are
// set together.
void DocumentBuilder::discountTotals(const Payment_Terms_Rec& terms, Money documentTotal, Money taxTotal)
{
    // The divisor makes a Discount_Percent of 10,000,000 one per cent. At 25,000,000, an amount of
    // 100,000 units loses 2,500 and 97,500 remain. Total and tax are discounted separately, each
    // with its own rounding.
    const auto discounted = [&terms](Money amount) {
        // The settlement discount as the receipt screen takes it.
        return amount - MulDivRound(terms.Discount_Percent, amount, 1000000000);
    };
    const Money total = discounted(documentTotal);
    const Money tax = discounted(taxTotal);
    text(31) = money(total);
    QString caption = QStringLiteral("Total Amount Payable ") + PaymentTermsDiscountDesc(&terms);
    if (tax != 0)
        caption += QStringLiteral("\n(includes ") + taxName_ + QStringLiteral(" of ") + money(tax).trimmed() +
                   QLatin1Char(')');
    this->total(caption, money(total).trimmed());
}

// Fills the context for an invoice, which may be a draft, a normal invoice or a paid cash sale.
// The texts are stored first, then the totals, then the details and the footer that quote them.
void DocumentBuilder::invoice(const Invoice_Header_Rec& h)
{
    itemsTable(h.First_Line.get(), h.GST_Registered, true, 2);
    const Company_Rec& co = sys_.Company();
    // A reference number of zero marks a draft. Drafts get a Draft name, are not copies even if
    // printed, and have no remittance slip.
    const bool numbered = h.Reference_No != 0;
    text(28) = QStringLiteral("Invoice");
    isVoid = h.DateVoided != 0;
    copy = numbered && h.Printed;

    // The second test matters when no cash sales customer is set up: an invoice whose customer is
    // also zero would otherwise pass for a cash sale.
    const bool cashCustomer = h.Customer == co.Cash_Sales_Customer_LRN && co.Cash_Sales_Customer_LRN != 0;
    ctx_.paidCashSale = cashCustomer && numbered;
    if (ctx_.paidCashSale) {
        text(44) = QStringLiteral("RECEIPT");
        // For a paid cash sale text 30 holds the payment method and is shown under Paid By. For
        // other invoices the same text holds the caption of the discount offer, so what it means
        // depends on paidCashSale.
        if (const Receipt_Header_Rec* paying = CashSaleReceiptOfInvoice(sys_.Company(), sys_.Receipts(), &h))
            text(30) = PaymentMethodName(paying->Payment_Method);
    } else {
        // The slip is wanted only while something is still payable on a numbered invoice and the
        // company has switched slips on.
        ctx_.remittance = co.Show_Remittance && numbered && h.Balance_Payable != 0;
    }

    QString name;
    // Examples: a registered, numbered invoice is "VAT Invoice" in the United Kingdom if that is
    // the tax name, and "Tax Invoice" elsewhere; its draft is "Draft VAT Invoice" and "Draft
    // Invoice".
    if (uk_) {
        const QString prefix = h.GST_Registered ? taxName_ + QLatin1Char(' ') : QString();
        name = (numbered ? QString() : QStringLiteral("Draft ")) + prefix + QStringLiteral("Invoice");
    } else if (numbered) {
        name = h.GST_Registered ? QStringLiteral("Tax Invoice") : QStringLiteral("Invoice");
    } else {
        name = QStringLiteral("Draft Invoice");
    }
    // A numbered cash sale keeps its name and gets a second line, whereas a draft's name is
    // replaced as a whole.
    if (cashCustomer)
        name = numbered ? name + QStringLiteral(" \n(Cash Sale)") : QStringLiteral("Draft Cash Sale");
    text(27) = name;

    text(29) = RefNoText(h.Reference_No);
    text(33) = FromWin1252(h.Notes);
    text(45) = h.CustRef.text();
    text(34) = date(h.Date);
    text(46) = date(h.Time_of_Supply);
    text(35) = date(h.Due_Date);
    text(36) = money(h.Invoice_Total);
    // Text 37 is the amount before tax. When the prices include tax it has to be taken out: sales
    // of 115.00 with 15.00 tax give 100.00. Otherwise the sales amount is net already.
    text(37) = money(h.GST_Inclusive ? h.Total_Sales_Amount - h.Total_Tax_Amount : h.Total_Sales_Amount);
    text(38) = money(h.Total_Sales_Amount);
    text(39) = money(h.Total_Tax_Amount);
    text(41) = money(h.Payment_Received);
    text(42) = money(h.Invoice_Total - h.Payment_Received);

    const QString payable = QStringLiteral("Total Amount Payable");
    // The rows appear in the order they are added. With no tax to show, the total stands alone;
    // with tax included, the total comes first and the tax is a remark under it; with tax added,
    // the rows lead from the sub total over the tax to the total.
    if (!IsGSTRegistered(sys_.Company()) && h.Total_Tax_Amount == 0) {
        total(payable, text(36), true);
    } else if (h.GST_Inclusive) {
        total(payable, text(36), true);
        if (h.GST_Registered) total(QStringLiteral("Includes ") + taxName_ + QStringLiteral(" of"), text(39));
    } else {
        if (uk_)
            if (const Money zero = ZeroRatedAmount(sys_.TaxCategories(), h); zero != 0)
                total(QStringLiteral("Zero Rated or Exempt"), money(zero));
        total(QStringLiteral("Sub Total"), text(38));
        if (h.GST_Registered) total(QStringLiteral("Plus ") + taxName_, text(39));
        total(payable, text(36), true);
    }

    // A settlement discount is offered only while nothing has been paid. After a payment the rows
    // show what was received and what is left, and the description of the terms in text 32 is not
    // set.
    if (h.Payment_Received == 0) {
        if (const Payment_Terms_Rec* terms = sys_.PaymentTerms().FindByLRN(h.Payment_Terms)) {
            text(32) = terms->Description.text();
            if (terms->Discount_Percent != 0) {
                // A text 30 that is not empty tells the details and the slip below that there is
                // an offer to show. Its date is worked out from the invoice date and the terms.
                text(30) = QStringLiteral("Amount Payable if received\nby ") + date(CalcDiscountDate(h.Date, terms));
                discountTotals(*terms, h.Invoice_Total, h.Total_Tax_Amount);
            }
        }
    } else {
        total(QStringLiteral("Payment Received"), text(41));
        total(QStringLiteral("Total Due"), text(42));
    }
    ctx_.TotalsTable().tableFlag = true;

    TMergeTable& details = ctx_.DetailsTable();
    if (!h.CustRef.isEmpty()) detail(details, QStringLiteral("Reference"), text(45));
    detail(details, QStringLiteral("Invoice No"), text(29));
    if (uk_) {
        detail(details, QStringLiteral("Date of Issue"), text(34));
        detail(details, QStringLiteral("Time of Supply"), text(46));
    } else {
        detail(details, QStringLiteral("Date"), text(34));
    }

    // A cash sale has been settled, so its footer acts as a receipt with the amount and the way it
    // was paid, and the details carry no due date.
    if (ctx_.paidCashSale) {
        TMergeTable& footer = ctx_.FooterTable();
        detail(footer, QStringLiteral("Invoice No"), text(29));
        detail(footer, QStringLiteral("Date"), text(34));
        detail(footer, QStringLiteral("Payment Received"), text(41));
        detail(footer, QStringLiteral("Paid By"), text(30));
        SizeMergeColumns(footer, false);
    } else {
        // The discount offer takes the place of the due date: the caption is the whole sentence in
        // text 30 and the value is the reduced amount. The slip below shows both the due date and
        // the offer.
        if (!text(30).isEmpty())
            detail(details, text(30), text(31));
        else
            detail(details, QStringLiteral("Due Date"), text(35));
        if (ctx_.remittance) {
            text(44) = QStringLiteral("REMITTANCE ADVICE");
            TMergeTable& footer = ctx_.FooterTable();
            detail(footer, QStringLiteral("Invoice No"), text(29));
            detail(footer, QStringLiteral("Due Date"), text(35));
            detail(footer, QStringLiteral("Amount Payable"), text(36));
            // The number 49 marks this column as the one SizeMergeColumns() stretches when the
            // table is narrow and shortens when it is too wide, which suits its long caption.
            if (!text(30).isEmpty()) detail(footer, text(30), text(31), 49);
            // The value is a blank for the customer to write in.
            detail(footer, QStringLiteral("Amount Paid"), QStringLiteral(" "));
            SizeMergeColumns(footer, false);
        }
    }
    SizeMergeColumns(details, false);
}

// Follows the invoice, but without payments, slip or cash sale. The date in text 35 is the end of
// the quote's validity here, where an invoice has its due date.
void DocumentBuilder::quote(const Quote_Header_Rec& h)
{
    // The tax columns are allowed whatever the quote's own registration flag says; an invoice
    // passes its flag instead.
    itemsTable(h.First_Line.get(), true, true, 2);
    text(27) = h.Reference_No != 0 ? QStringLiteral("Quotation") : QStringLiteral("Draft Quote");
    text(28) = QStringLiteral("Quote");
    text(29) = RefNoText(h.Reference_No);
    text(33) = FromWin1252(h.Notes);
    text(45) = h.CustRef.text();
    text(34) = date(h.Date);
    text(35) = date(h.Valid_Until);
    text(36) = money(h.Quote_Total);
    text(37) = money(h.GST_Inclusive ? h.Total_Sales_Amount - h.Total_Tax_Amount : h.Total_Sales_Amount);
    text(38) = money(h.Total_Sales_Amount);
    text(39) = money(h.Total_Tax_Amount);

    const QString quoted = QStringLiteral("Total Quoted Amount");
    if (!IsGSTRegistered(sys_.Company()) && h.Total_Tax_Amount == 0) {
        total(quoted, text(36), true);
    } else if (h.GST_Inclusive) {
        total(quoted, text(36), true);
        if (h.GST_Registered) total(QStringLiteral("Includes ") + taxName_ + QStringLiteral(" of"), text(39));
    } else {
        total(QStringLiteral("Sub Total"), text(38));
        total(QStringLiteral("Plus ") + taxName_, text(39));
        total(quoted, text(36), true);
    }

    if (const Payment_Terms_Rec* terms = sys_.PaymentTerms().FindByLRN(h.Payment_Terms)) {
        text(32) = terms->Description.text();
        if (terms->Discount_Percent != 0) {
            // The caption describes the discount in words and not by a date, unlike the one on an
            // invoice.
            text(30) = QStringLiteral("Amount ") + PaymentTermsDiscountDesc(terms);
            discountTotals(*terms, h.Quote_Total, h.Total_Tax_Amount);
        }
    }
    ctx_.TotalsTable().tableFlag = true;

    TMergeTable& details = ctx_.DetailsTable();
    if (!h.CustRef.isEmpty()) detail(details, QStringLiteral("Reference"), text(45));
    detail(details, QStringLiteral("Quote No"), text(29));
    detail(details, QStringLiteral("Date"), text(34));
    detail(details, QStringLiteral("Valid Until"), text(35));
    if (!text(30).isEmpty()) detail(details, text(30), text(31));
    SizeMergeColumns(details, false);
}

void DocumentBuilder::creditNote(const Credit_Note_Header_Rec& h)
{
    // The 3 chooses the tax rate picture with three digits before the point, where invoices and
    // quotes use two.
    itemsTable(h.First_Line.get(), h.GST_Registered, h.GST_Registered, 3);
    copy = h.Printed;
    isVoid = h.DateVoided != 0;
    // Only the printed name in text 27 depends on the country; the document kind in text 28 stays
    // "Credit Note".
    const quint8 country = sys_.Country();
    text(27) = country == 1 || country == 2 ? QStringLiteral("Credit Note") : QStringLiteral("Adjustment Note");
    text(28) = QStringLiteral("Credit Note");
    text(29) = RefNoText(h.Reference_No);
    text(34) = date(h.Date);
    text(36) = money(h.Credit_Note_Total);
    text(37) = money(h.GST_Inclusive ? h.Total_Credit_Amount - h.Total_Tax_Amount : h.Total_Credit_Amount);
    text(38) = money(h.Total_Credit_Amount);
    text(39) = money(h.Total_Tax_Amount);
    text(33) = FromWin1252(h.Notes);
    text(45) = h.Custref.text();

    const QString credited = QStringLiteral("Total Amount Credited");
    if (!IsGSTRegistered(sys_.Company()) && h.Total_Tax_Amount == 0) {
        total(credited, text(36), true);
    } else if (h.GST_Inclusive) {
        total(credited, text(36), true);
        if (h.GST_Registered) total(QStringLiteral("Includes ") + taxName_ + QStringLiteral(" of"), text(39));
    } else {
        total(QStringLiteral("Sub Total"), text(38));
        total(taxName_, text(39));
        total(credited, text(36), true);
    }
    ctx_.TotalsTable().tableFlag = true;

    TMergeTable& details = ctx_.DetailsTable();
    if (!h.Custref.isEmpty()) detail(details, QStringLiteral("Reference"), text(45));
    detail(details, QStringLiteral("Credit Note No"), text(29));
    detail(details, QStringLiteral("Date"), text(34));
    SizeMergeColumns(details, false);
}

// Splits the receipt's lines over two tables, the invoices paid in Items and the credits applied
// in Items2, and adds what was paid of the opening balance as the first row of Items. Each row is
// filled by field number, like the item lines of the other documents.
void DocumentBuilder::receipt(const Receipt_Header_Rec& h)
{
    // Looks through all lines beforehand, because both tables need the same columns and a table
    // may be started before the first discount turns up.
    for (const Receipt_Detail_Rec* l = h.First_Line.get(); l; l = l->Next.get())
        if (l->Discount_Amount != 0) ctx_.linesHaveDiscounts = true;
    ctx_.linesHavePrices = true;
    const bool discounts = ctx_.linesHaveDiscounts;

    // The two tables differ in captions only. Their columns have the same numbers in the same
    // order, which lets one switch fill either of them and one list of widths fit both.
    const auto start = [discounts](TMergeTable& table, bool credit) {
        AddMergeColumn(table, credit ? QStringLiteral("Credit Note No") : QStringLiteral("Invoice No"), 59, 0);
        AddMergeColumn(table, credit ? QStringLiteral("Credit Note Date") : QStringLiteral("Invoice Date"), 58, 0);
        AddMergeColumn(table, credit ? QStringLiteral("Credit Note Amount") : QStringLiteral("Invoice Amount"), 52,
                       0);
        if (discounts) AddMergeColumn(table, QStringLiteral("Discount"), 54, 0);
        AddMergeColumn(table, credit ? QStringLiteral("Credited") : QStringLiteral("Paid"), 55, 0);
    };
    // What the receipt paid of the opening balance is kept among its
    // unallocated money, but it was paid: it heads the invoices paid (it is
    // older than all of them) and is no credit left on the account.
    const Money opening = ReceiptOpeningBalancePaid(sys_.Ledger(), h);
    if (opening != 0) {
        const TCustomer* customer = sys_.Customers().FindByLRN(h.Customer);
        TMergeTable& table = ctx_.ItemsTable();
        // A table gets its columns with its first row, so a receipt with nothing for one of the
        // tables leaves that table without columns.
        if (table.columns.empty()) start(table, false);
        for (TMergeColumn& column : table.columns) {
            switch (column.fieldNumber) {
            case 59:
                column.rows.append(LedgerKindName(ldOpeningBalance));
                break;
            case 58:
                column.rows.append(customer ? date(customer->Rec.Opening_Balance_Date) : QString());
                break;
            case 52:
                column.rows.append(customer ? money(customer->Rec.Opening_Balance) : QString());
                break;
            case 54:
                column.rows.append(QStringLiteral(" "));
                break;
            case 55:
                column.rows.append(money(opening));
                break;
            default:
                break;
            }
        }
    }
    for (const Receipt_Detail_Rec* l = h.First_Line.get(); l; l = l->Next.get()) {
        // The sign of the payment tells what the line refers to: above zero it paid an invoice,
        // zero or below it used a credit note. The Invoice member then holds the key of a credit
        // note and is looked up there.
        const bool credit = l->Payment_Amount <= 0;
        TMergeTable& table = credit ? ctx_.Items2Table() : ctx_.ItemsTable();
        if (table.columns.empty()) start(table, credit);
        bool found = false;
        qint32 number = 0;
        Date day = 0;
        Money amount = 0;
        if (credit) {
            if (const Credit_Note_Header_Rec* note = sys_.CreditNotes().FindByLRN(l->Invoice)) {
                found = true;
                number = note->Reference_No;
                day = note->Date;
                amount = note->Credit_Note_Total;
            }
        } else if (const Invoice_Header_Rec* invoice = sys_.Invoices().FindByLRN(l->Invoice)) {
            found = true;
            number = invoice->Reference_No;
            day = invoice->Date;
            amount = invoice->Invoice_Total;
        }
        for (TMergeColumn& column : table.columns) {
            switch (column.fieldNumber) {
            case 59:
                // If the invoice or credit note can't be found, the row shows a dash with empty
                // date and amount. The payment itself is still printed, so the rows go on agreeing
                // with the totals.
                column.rows.append(found ? NumberToPicture(u"#########", number).trimmed() : QStringLiteral("-"));
                break;
            case 58:
                column.rows.append(found ? date(day) : QString());
                break;
            case 52:
                column.rows.append(found ? money(amount) : QString());
                break;
            case 54:
                column.rows.append(l->Discount_Amount == 0 ? QStringLiteral(" ") : money(l->Discount_Amount));
                break;
            case 55:
                // Credits are stored as negative payments and shown without the sign, since the
                // caption says Credited.
                column.rows.append(money(credit ? -l->Payment_Amount : l->Payment_Amount));
                break;
            default:
                break;
            }
        }
    }
    // Fixed widths, so that the two tables line up under each other.
    const QList<int> widths = discounts ? QList<int>{2100, 2100, 2400, 1300, 2200} : QList<int>{2100, 2100, 2900, 2900};
    // The last width is that of the Paid or Credited column. It is handed on with the merge flags
    // as amountColumnWidth.
    ctx_.amountColumnWidth = widths.last();
    for (TMergeTable* table : {&ctx_.ItemsTable(), &ctx_.Items2Table()})
        for (size_t i = 0; i < table->columns.size() && i < size_t(widths.size()); ++i)
            table->columns[i].width = widths[int(i)];

    isVoid = h.DateVoided != 0;
    // A negative amount received is money paid back. The sign is dropped for printing, and the
    // name, the total and the details say Refund or Refunded instead.
    const bool refund = h.Total_Amount_Received < 0;
    const Money received = h.Total_Amount_Received < 0 ? -h.Total_Amount_Received : h.Total_Amount_Received;
    text(27) = refund ? QStringLiteral("Refund") : QStringLiteral("Receipt");
    text(28) = QStringLiteral("Receipt");
    text(29) = RefNoText(h.Reference_No);
    text(30) = PaymentMethodName(h.Payment_Method);
    text(33) = FromWin1252(h.Notes);
    text(34) = date(h.Date);
    text(36) = money(received);
    text(41) = money(received);
    text(43) = money(h.Total_Discount_Applied);

    TMergeTable& details = ctx_.DetailsTable();
    detail(details, QStringLiteral("Receipt No"), text(29));
    detail(details, QStringLiteral("Date"), text(34));
    if (refund) {
        total(QStringLiteral("Refund Total"), text(41), true);
        detail(details, QStringLiteral("Amount Refunded"), text(41));
    } else {
        total(QStringLiteral("Receipt Total"), text(41), true);
        if (h.Unallocated_Receipted != 0)
            total(QStringLiteral("Unallocated Payments Used"), money(h.Unallocated_Receipted));
        detail(details, QStringLiteral("Amount Received"), text(41));
        detail(details, QStringLiteral("Paid by"), text(30));
    }
    // The part that paid the opening balance is listed among the invoices, so it is taken off
    // here: 50.00 unallocated with 30.00 for the opening balance leaves 20.00 as credit. The
    // subtraction is done in the wider type and clamped, so it can't overflow.
    const Money remaining = ClampMoney(WideMoney(h.Total_Unallocated) - opening);
    // When the difference is exactly zero, neither row is added.
    if (remaining > 0)
        total(QStringLiteral("Credit remaining"), money(remaining));
    else if (remaining < 0)
        total(QStringLiteral("Unallocated Payments Used"), money(remaining));
    ctx_.TotalsTable().tableFlag = true;
    SizeMergeColumns(details, false);
}

// Returns the caption of one ageing period, from 0 for the newest to -3 for the oldest. The
// counter holds the last day covered so far, so the caller starts it at zero and asks for the
// periods in that order, once each.
QString DocumentBuilder::periodCaption(int period, const TAgedBalances& aged, int& counter) const
{
    const quint8 setting = sys_.Company().Preferred_Aging_Period;
    const bool oldest = period == -3;
    // The periods are stored oldest first: period 0 is at index 3 and period -3 at index 0. The
    // oldest gets a plus sign, as it also takes in what lies before it.
    if (setting == AgingCalendarMonth)
        return FormatJulDate(aged.Periods[3 + period], u"nnn yyyy") + (oldest ? QStringLiteral(" +") : QString());
    int step = 0;
    switch (setting) {
    case AgingSevenDays:
        step = 7;
        break;
    case AgingFourteenDays:
        step = 14;
        break;
    case AgingThirtyDays:
        step = 30;
        break;
    default:
        // An unknown length: the periods are only told apart by their order.
        return oldest ? QStringLiteral("Older") : period == 0 ? QStringLiteral("Current")
                                                               : QStringLiteral("Period %1").arg(-period);
    }
    // With steps of 30 days the four calls give "1-30 Days", "31-60 Days", "61-90 Days" and "91+
    // Days".
    const int from = counter + 1;
    counter += step;
    return oldest ? QStringLiteral("%1+ Days").arg(from) : QStringLiteral("%1-%2 Days").arg(from).arg(counter);
}

// Builds the statement from the customer's ledger: it finds the start of the period, sums up what
// came before, lists the entries up to the statement's date with a running balance, and adds the
// ageing and the slip. Positive amounts are debits, which the customer owes.
void DocumentBuilder::statement(const Ledger_Rec& entry)
{
    TCustomer* customer = ctx_.Customer();
    const Date asAt = entry.Date;
    text(29) = entry.Document_ID != 0 ? RefNoText(entry.Document_ID) : QStringLiteral("-");
    text(34) = date(asAt);
    text(27) = text(28) = QStringLiteral("Statement");

    TCustomerLedgerView view;
    FillCustomerLedgerView(sys_, &view, *customer, lvNoLetters | lvUnused | lvNoVoided);

    // The entry's first detail gives the start if there is one. A date later than the statement
    // itself is no use and counts as unknown.
    Date start = entry.First_Detail ? entry.First_Detail->Date : 0;
    if (start > asAt) start = 0;
    // Without a start, the period begins at the latest earlier statement. One with the same date
    // is passed over, as the comparison is strict. If none is found, start stays zero and no entry
    // is treated as earlier.
    if (start == 0)
        for (const Ledger_Rec* e : view)
            if (e->Document_Type == ldStatement && e->Date < asAt) start = std::max(start, e->Date);

    const Customer_Rec& c = customer->Rec;
    Money balance = 0;
    bool broughtForward = true;
    // The balance begins with the opening balance and the period can't start before its date. If
    // the opening date is the start, the first row reads "Opening Balance"; if it lies earlier,
    // the amount is brought forward. A customer without an opening date starts from zero, brought
    // forward.
    if (c.Opening_Balance_Date != 0) {
        balance = c.Opening_Balance;
        start = std::max(start, c.Opening_Balance_Date);
        broughtForward = c.Opening_Balance_Date < start;
    }

    TMergeTable& period = ctx_.ItemsTable();
    // The cells are given in the order in which startTable() adds its columns. The array holds
    // five, so a sixth column would need a cell here as well.
    const auto row = [&period](const QString& day, const QString& details, const QString& debit,
                               const QString& credit, const QString& running) {
        const QString cells[] = {day, details, debit, credit, running};
        for (size_t i = 0; i < period.columns.size(); ++i)
            period.columns[i].rows.append(cells[i]);
    };
    bool started = false;
    // Writes the columns and the first row, once. It is put off until the entries before the
    // period have been added up, because that row shows the balance at the start; later calls do
    // nothing.
    const auto startTable = [&]() {
        if (started) return;
        started = true;
        AddMergeColumn(period, QStringLiteral("Date"), 58, 0);
        AddMergeColumn(period, QStringLiteral("Details"), 49, 0);
        AddMergeColumn(period, QStringLiteral("Debit"), 52, 0);
        AddMergeColumn(period, QStringLiteral("Credit"), 52, 0);
        AddMergeColumn(period, QStringLiteral("Balance"), 55, 0);
        if (broughtForward)
            row(date(start), QStringLiteral("Brought forward"), QString(), QString(), money(balance));
        else if (balance >= 0)
            row(date(start), QStringLiteral("Opening Balance"), money(balance), QString(), money(balance));
        else
            row(date(start), QStringLiteral("Opening Balance"), QString(), money(-balance), money(balance));
    };

    for (const Ledger_Rec* e : view) {
        const quint8 kind = e->Document_Type;
        const bool counts = (kind == ldInvoice || kind == ldCreditNote || kind == ldReceipt || kind == ldDiscount) &&
                            !e->Voided;
        if (!counts) continue;
        // Stopping at the first later entry relies on the view being in date order.
        if (e->Date > asAt) break;
        // Entries before the period change the balance without getting a row, and the first row
        // then says "Brought forward" even if the opening balance falls in the period.
        if (e->Date < start) {
            balance += e->Amount;
            broughtForward = true;
            continue;
        }
        // Comes before the entry is added, since the first row must show the balance without it.
        startTable();
        balance += e->Amount;
        QString details = LedgerKindName(kind);
        if (e->Reference > 0) details += QLatin1Char(' ') + NumberToPicture(u"#########", e->Reference).trimmed();
        row(date(e->Date), details, e->Amount > 0 ? money(e->Amount) : QString(),
            e->Amount > 0 ? QString() : money(-e->Amount), money(balance));
    }
    // With no entry in the period the loop has not started the table; this makes sure that the
    // first row is there above the closing balance.
    startTable();
    row(text(34), QStringLiteral("Closing Balance"), QString(), QString(), money(balance));
    SizeMergeColumns(period, true);

    // The closing balance serves both as the document's total and as the amount due.
    text(36) = text(42) = money(balance);

    TAgedBalances aged;
    UpdateCustomerBalances(sys_, *customer, asAt, aged);
    TMergeTable& aging = ctx_.Items2Table();
    detail(aging, QStringLiteral("Total Due"), money(balance));
    int counter = 0;
    // Runs from the newest period to the oldest, as periodCaption() requires. The amounts use the
    // same index as the periods, 3 + p.
    for (int p = 0; p >= -3; --p)
        detail(aging, periodCaption(p, aged, counter), money(aged.Balances[3 + p]), 52);
    SizeMergeColumns(aging, true);

    // A zero balance gets no slip. A negative one does, but it states the credit and that nothing
    // has to be paid.
    if (sys_.Company().Show_Remittance && balance != 0) {
        ctx_.remittance = true;
        TMergeTable& footer = ctx_.FooterTable();
        detail(footer, QStringLiteral("Statement"), text(34));
        if (balance > 0) {
            text(44) = QStringLiteral("REMITTANCE ADVICE");
            detail(footer, QStringLiteral("Amount Payable"), text(42));
            detail(footer, QStringLiteral("Amount Paid"), QStringLiteral(" "));
        } else {
            text(44) = QStringLiteral("NO PAYMENT DUE - ACCOUNT IN CREDIT");
            detail(footer, QStringLiteral("Credit available"), money(-balance));
            detail(footer, QStringLiteral("Amount Paid"), QStringLiteral("No payment due"));
        }
        SizeMergeColumns(footer, false);
    }

    TMergeTable& details = ctx_.DetailsTable();
    detail(details, QStringLiteral("Statement"), text(29));
    detail(details, QStringLiteral("Date"), text(34));
    SizeMergeColumns(details, false);
}

// ---------------------------------------------------------------------------
// From the context to the merge's data

MergeTable toMergeTable(const TMergeTable& table)
{
    // Copies the widths as they stand and leaves the minimum widths behind, so the table has to be
    // sized before it comes here.
    MergeTable out;
    for (const TMergeColumn& column : table.columns)
        out.columns.append(MergeColumn{column.caption, column.fieldNumber, column.width, column.rows});
    for (const TMergeTotal& total : table.totals)
        out.totals.append(MergeTotal{total.caption, total.value, total.bold});
    out.tableFlag = table.tableFlag;
    out.cellFlag = table.cellFlag;
    return out;
}

// Counts at most 18 characters of a line, so that one long caption or description doesn't take the
// width from the other columns. "Amount Payable if received" has 26 and counts as 18.
int longestLine(const QString& text)
{
    int longest = 0;
    for (const QStringView line : QStringView(text).split(u'\n'))
        longest = std::max(longest, int(std::min<qsizetype>(line.size(), 18)));
    return longest;
}

// Returns a pointer to the setting itself, so that one switch serves reading and writing. Null
// means a type that keeps no address choice.
QString* addressSetting(TApplicationSettings& settings, int type)
{
    switch (type) {
    case dtInvoice:
        return &settings.Last_Invoice_Address;
    case dtQuote:
        return &settings.Last_Quote_Address;
    case dtReceipt:
        return &settings.Last_Receipt_Address;
    case dtCreditNote:
        return &settings.Last_CreditNote_Address;
    case dtStatement:
        return &settings.Last_Statement_Address;
    default:
        return nullptr;
    }
}

} // namespace

DocumentMasks MasksOf(const TTemplates& context)
{
    DocumentMasks m;
    m.hideItemCodes = context.hideItemCodes;
    m.hideItemAmounts = context.hideItemAmounts;
    m.hideQuantities = context.hideQuantities;
    m.hideLogo = context.hideLogo;
    m.hideTerms = context.hideTerms;
    return m;
}

namespace {

// The reverse of MasksOf(). A new mask has to be added to both, or it is lost on the way from one
// context to the other.
void setMasks(TTemplates& ctx, const DocumentMasks& masks)
{
    ctx.hideItemCodes = masks.hideItemCodes;
    ctx.hideItemAmounts = masks.hideItemAmounts;
    ctx.hideQuantities = masks.hideQuantities;
    ctx.hideLogo = masks.hideLogo;
    ctx.hideTerms = masks.hideTerms;
}

// Builds the document's data into a cleared context with its masks set, and
// from there into the merge's data.
bool buildInto(TTemplates& ctx, const OutputRecord& record, bool copy, bool isVoid, MergeData& data)
{
    // Cleared before the first test, so that a false result leaves no data of an earlier document
    // behind.
    data = MergeData();
    if (!hasService<TTollisSystem>()) return false;
    TTollisSystem& sys = TollisSystem();
    // May replace the record by the document behind it, so the code below asks the context for
    // type, customer and record and no longer uses the parameter.
    ctx.SetRecord(record);
    const int type = ctx.Type();
    if (!ctx.Customer()) return false;

    DocumentBuilder builder(sys, ctx);
    const OutputRecord& resolved = ctx.Record();
    // The kind of record and the type code must agree and the pointer must not be null. A ledger
    // entry is therefore accepted only as a statement; a letter's entry ends in the last branch
    // and gives false.
    if (const auto* p = std::get_if<Invoice_Header_Rec*>(&resolved); p && *p && type == dtInvoice)
        builder.invoice(**p);
    else if (const auto* q = std::get_if<Quote_Header_Rec*>(&resolved); q && *q && type == dtQuote)
        builder.quote(**q);
    else if (const auto* n = std::get_if<Credit_Note_Header_Rec*>(&resolved); n && *n && type == dtCreditNote)
        builder.creditNote(**n);
    else if (const auto* r = std::get_if<Receipt_Header_Rec*>(&resolved); r && *r && type == dtReceipt)
        builder.receipt(**r);
    else if (const auto* e = std::get_if<Ledger_Rec*>(&resolved); e && *e && type == dtStatement)
        builder.statement(**e);
    else
        return false;
    if (!builder.taxLegend.isEmpty()) data.setText(TaxLegendField, builder.taxLegend);
    // Either side can set a flag and neither can clear one set by the other: an invoice already
    // printed is a copy even if the caller didn't ask for it.
    ctx.SetCopy(builder.copy || copy);
    ctx.SetVoid(builder.isVoid || isVoid);

    // Every field's text now, each joined field in its parts; the merge joins
    // them with the separator its template gives.
    for (int number = 1; number < MergeFieldCount; ++number) {
        // Leaves out numbers that are not fetched as single texts, among them 48 to 59, which the
        // tables above use for their columns.
        if (number == 47 || (number >= 48 && number <= 66) || number >= 72) continue;
        TMergeField field;
        field.number = quint8(number);
        // A text of three parts comes back with the mark between them and is stored as a list of
        // three. A text that has no mark becomes a list of one, and empty texts are not stored.
        field.separator = kPartMark;
        QString text;
        ctx.MergeFieldValue(field, text);
        if (!text.isEmpty()) data.texts.insert(number, text.split(kPartMark));
    }
    const QString taxName = sys.TaxName();
    // The tax name is captured by value, because the parser is kept in the data and may be called
    // after this function has returned.
    data.parser = [taxName](const QString& name) {
        TMergeField field;
        ParseMergeField(name, taxName, field);
        return MergeFieldRef{field.number, field.credit, field.separator};
    };

    // Takes only tables that exist, so a table that is absent from the data was never made for
    // this document.
    const auto put = [&data](MergeTableId id, const TMergeTable* table) {
        if (table) data.tables[id] = toMergeTable(*table);
    };
    put(MergeTableId::Items, ctx.ItemsTableIfAny());
    put(MergeTableId::Items2, ctx.Items2TableIfAny());
    put(MergeTableId::Details, ctx.DetailsTableIfAny());
    put(MergeTableId::Footer, ctx.FooterTableIfAny());
    put(MergeTableId::Totals, ctx.TotalsTableIfAny());

    const Company_Rec& co = sys.Company();
    MergeFlags& flags = data.mergeFlags;
    flags.hideLogo = ctx.hideLogo;
    flags.hideTerms = ctx.hideTerms;
    flags.copy = ctx.Copy();
    flags.isVoid = ctx.Void();
    flags.remittance = ctx.remittance;
    flags.paidCashSale = ctx.paidCashSale;
    flags.showBankDetails = co.Show_Bank_Details;
    flags.australia = sys.Country() == 0;
    flags.bankBranch = co.My_Bank_Branch.text();
    // The directory service is optional, and the logo's path is passed on only if the file is
    // there. Otherwise logoFile keeps its default.
    if (hasService<TDirManager>()) {
        const QString logo = GetDirManager().GetLogoFileName();
        if (!logo.isEmpty() && QFile::exists(logo)) flags.logoFile = logo;
    }
    flags.letterheadHeightMm = co.LetterHead_Height;
    flags.amountColumnWidth = ctx.amountColumnWidth;
    return true;
}

} // namespace

// Chooses the masks and hands over to the overload below: those of the document if it is itself a
// TTemplates, else those of the shared context, else the defaults, which apply when no such
// service is registered.
bool BuildMergeData(const TDocument& document, MergeData& data)
{
    DocumentMasks masks;
    if (const auto* context = dynamic_cast<const TTemplates*>(&document))
        masks = MasksOf(*context);
    else if (hasService<TTemplates>())
        masks = MasksOf(service<TTemplates>());
    return BuildMergeData(document, masks, data);
}

bool BuildMergeData(const TDocument& document, const DocumentMasks& masks, MergeData& data)
{
    // The work is done in a context of its own, so neither the document nor the shared context
    // changes.
    TTemplates ctx;
    setMasks(ctx, masks);
    return buildInto(ctx, document.Record(), document.Copy(), document.Void(), data);
}

// Rebuilds a context in place, so that its tables and flags can be used afterwards too. The copy
// and void flags come from the stored document alone here. If it fails, the context is cleared
// again and nothing half built remains.
bool BuildMergeData(TTemplates& context, MergeData& data)
{
    // A copy and not a reference, because Record() refers into the context that is cleared on the
    // next line.
    const OutputRecord record = context.Record();
    context.Clear();
    if (!buildInto(context, record, false, false, data)) {
        context.Clear();
        return false;
    }
    return true;
}

// Sets the column widths in ten-thousandths of the table's width. Unless equal shares are asked
// for, each column is measured by its longest line in characters, and the column numbered 49, the
// description, takes up what is missing or too much.
void SizeMergeColumns(TMergeTable& table, bool equal)
{
    std::vector<TMergeColumn>& columns = table.columns;
    if (columns.empty()) return;
    if (equal) {
        // Five columns get 2000 each. With three, each gets 3333 and the remainder of 1 is not
        // given out.
        const int share = 10000 / int(columns.size());
        for (TMergeColumn& column : columns)
            column.width = share;
        return;
    }
    std::vector<qint64> widths;
    for (const TMergeColumn& column : columns) {
        qint64 width = longestLine(column.caption);
        for (const QString& row : column.rows)
            width = std::max<qint64>(width, longestLine(row));
        // Two characters are added for the space between columns.
        width += 2;
        // The amounts column gets a ninth more, and another character once there are more than 10
        // rows and again above 100. A width of 18 becomes 20, and with 150 rows 22.
        if (column.fieldNumber == MergeFieldNo::ItemTotal) {
            width = width * 10 / 9;
            if (column.rows.size() > 10) ++width;
            if (column.rows.size() > 100) ++width;
        }
        widths.push_back(width);
    }
    qint64 total = 0;
    for (qint64 w : widths)
        total += w;
    const auto description = std::find_if(columns.begin(), columns.end(),
                                          [](const TMergeColumn& c) { return c.fieldNumber == 49; });
    // Narrow tables are filled up to 60 characters through the description, so that the other
    // columns don't spread out. With widths of 6, 20 and 12 the sum is 38; the description grows
    // by 22 to 42, and the shares become 1000, 7000 and 2000.
    if (total < 60 && description != columns.end()) {
        widths[size_t(description - columns.begin())] += 60 - total;
        total = 60;
    }
    qint64 sum = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        // The minimum can lift a column above its share. The lower limit of 1 for the divisor
        // guards the division.
        columns[i].width = int(std::max<qint64>(columns[i].minimumWidth, widths[i] * 10000 / std::max<qint64>(total, 1)));
        sum += columns[i].width;
    }
    // Takes the excess caused by the minimum widths from the description: if 750 was lifted to
    // 900, it gives up about 150. A table without that column keeps a sum above 10000.
    if (sum > 10000 && description != columns.end()) description->width -= int(sum - 10000);
}

int AddressChoice(int type)
{
    // Falls back to 0, the mailing address, when there are no settings, when the type has none or
    // when the setting is anything but "Street".
    if (!hasService<TApplicationSettings>()) return 0;
    const QString* setting = addressSetting(GetApplicationSettings(), type);
    return setting && setting->compare(QLatin1String("Street"), Qt::CaseInsensitive) == 0 ? 1 : 0;
}

void SetAddressChoice(int type, int choice)
{
    if (!hasService<TApplicationSettings>()) return;
    // Choices other than 0 and 1 store an empty text, which AddressChoice() reads as 0.
    if (QString* setting = addressSetting(GetApplicationSettings(), type))
        *setting = choice == 0 ? QStringLiteral("Mailing") : choice == 1 ? QStringLiteral("Street") : QString();
}

bool WriteMergedPdf(const RichDocument& style, MergeData& data, const QString& fileName, QString* error)
{
    MergedDocument merged = MergeTemplate(style, data);
    // The renderer is given the merged document's parts, including a bare pointer to the slip, so
    // merged has to stay alive until the PDF is written.
    const PageRenderer renderer(merged.document, merged.decorations, merged.slip.get());
    // The name can contain a line break, which simplified() turns into a single space: "Tax
    // Invoice \n(Cash Sale)" with number 1042 gives the title "Tax Invoice (Cash Sale) 1042".
    QString title = data.fieldText(MergeFieldRef{27, false, QStringLiteral(" ")}).simplified();
    const QString number = data.fieldText(MergeFieldRef{29, false, {}});
    if (!number.isEmpty()) title += QLatin1Char(' ') + number;
    return renderer.writePdf(fileName, error, title);
}

// Returns false without touching the file when the data can't be built. The error text is
// optional, so the pointer is tested before it is used.
bool WriteDocumentPdf(const TDocument& document, const RichDocument& style, const QString& fileName, QString* error)
{
    MergeData data;
    if (!BuildMergeData(document, data)) {
        if (error) *error = QStringLiteral("There is no document data to print.");
        return false;
    }
    return WriteMergedPdf(style, data, fileName, error);
}

} // namespace qm
