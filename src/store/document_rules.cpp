/*
 * Answers questions about a company's documents from its lists: whose a record is, which document
 * stands behind it, what tax and discount apply, what is still in use and how money is shown. Most
 * functions only read; the customer selection and the tax totals are changed in place. Those
 * totals live in Tax_Total of the tax categories and are worked in order: ClearTaxTotals,
 * AddToTaxTotal for each amount, then TaxOnTaxTotals. The in-use tests stop at the first hit,
 * while the functions that return sets walk the lists once for callers with many values to check.
 */
#include "store/document_rules.h"

#include "store/payment_terms_rules.h"
#include "store/tollis_system.h"

#include <algorithm>
#include <cstring>

namespace qm {

namespace {

// Serves every record type with a Customer field; a null record gives null, so the
// CustomerOfRecord overloads need no check of their own.
template <class Rec> TCustomer* customerOf(const TCustomers& customers, const Rec* record)
{
    return record ? customers.FindByLRN(record->Customer) : nullptr;
}

template <class Header> bool anyLine(const Header& document, auto&& test)
{
    for (const auto* line = document.First_Line.get(); line; line = line->Next.get())
        if (test(*line)) return true;
    return false;
}

template <class List> bool anyDocumentLine(const List& documents, auto&& test)
{
    return std::any_of(documents.begin(), documents.end(), [&](const auto* d) { return anyLine(*d, test); });
}

// Zero is ruled out first, so that a record without a customer does not match a company whose
// cash-sales customer is 0 as well.
bool isCashSalesCustomer(const TTollisSystem& system, qint32 customer)
{
    return customer != 0 && customer == system.Company().Cash_Sales_Customer_LRN;
}

// The invoice a cash-sales receipt paid, found through its ledger entry, or
// the receipt itself.
DocumentRecord invoiceOfCashSale(const TTollisSystem& system, Receipt_Header_Rec* receipt)
{
    // Follows the receipt's first line alone. A receipt without lines, or a line whose entry or
    // invoice cannot be found, falls through to the receipt.
    if (receipt->First_Line) {
        if (const Ledger_Rec* entry = system.Ledger().FindLRN(ldInvoice, receipt->First_Line->Invoice))
            if (Invoice_Header_Rec* invoice = system.Invoices().FindByLRN(entry->Document_ID)) return invoice;
    }
    return receipt;
}

// A failed look-up becomes a default DocumentRecord instead of one made from a null pointer.
template <class T> DocumentRecord orNothing(T* record)
{
    return record ? DocumentRecord(record) : DocumentRecord();
}

} // namespace

TCustomer* CustomerOfRecord(const TCustomers& customers, const Ledger_Rec* r)
{
    return customerOf(customers, r);
}
TCustomer* CustomerOfRecord(const TCustomers& customers, const Invoice_Header_Rec* r)
{
    return customerOf(customers, r);
}
TCustomer* CustomerOfRecord(const TCustomers& customers, const Receipt_Header_Rec* r)
{
    return customerOf(customers, r);
}
TCustomer* CustomerOfRecord(const TCustomers& customers, const Quote_Header_Rec* r)
{
    return customerOf(customers, r);
}
TCustomer* CustomerOfRecord(const TCustomers& customers, const Credit_Note_Header_Rec* r)
{
    return customerOf(customers, r);
}

DocumentRecord DocumentOfRecord(const TTollisSystem&, Invoice_Header_Rec* invoice)
{
    return orNothing(invoice);
}
DocumentRecord DocumentOfRecord(const TTollisSystem&, Quote_Header_Rec* quote)
{
    return orNothing(quote);
}
DocumentRecord DocumentOfRecord(const TTollisSystem&, Credit_Note_Header_Rec* note)
{
    return orNothing(note);
}

DocumentRecord DocumentOfRecord(const TTollisSystem& system, Receipt_Header_Rec* receipt)
{
    if (!receipt) return {};
    // A cash sale is represented by its invoice, so its receipt leads there; other customers'
    // receipts stand for themselves.
    return isCashSalesCustomer(system, receipt->Customer) ? invoiceOfCashSale(system, receipt) : receipt;
}

DocumentRecord DocumentOfRecord(const TTollisSystem& system, const Ledger_Rec* entry)
{
    if (!entry) return {};
    switch (entry->Document_Type) {
    case ldQuote:
        return orNothing(system.Quotes().FindByLRN(entry->Document_ID));
    case ldInvoice:
        return orNothing(system.Invoices().FindByLRN(entry->Document_ID));
    case ldCreditNote:
        return orNothing(system.CreditNotes().FindByLRN(entry->Document_ID));
    case ldReceipt:
    case ldDiscount:
        // For the cash-sales customer the receipt is sought by its printed number and then
        // exchanged for the invoice it paid. When no receipt carries that number, the look-up by
        // Document_ID below still gets its turn.
        if (isCashSalesCustomer(system, entry->Customer))
            if (Receipt_Header_Rec* receipt = system.Receipts().FindByReference(entry->Reference))
                return invoiceOfCashSale(system, receipt);
        return orNothing(system.Receipts().FindByLRN(entry->Document_ID));
    // Kinds such as letters, statements and adjustments have no document record to return.
    default:
        return {};
    }
}

// Goes the opposite way to invoiceOfCashSale and, like it, looks at a receipt's first line alone.
// It walks the receipts in list order, and the first match wins.
Receipt_Header_Rec* CashSaleReceiptOfInvoice(const Company_Rec& company, const TReceipts& receipts,
                                             const Invoice_Header_Rec* invoice)
{
    if (!invoice) return nullptr;
    const qint32 cashSales = company.Cash_Sales_Customer_LRN;
    for (Receipt_Header_Rec* receipt : receipts)
        if (receipt->Customer == cashSales && receipt->First_Line &&
            receipt->First_Line->Invoice == invoice->LRN)
            return receipt;
    return nullptr;
}

Money ZeroRatedAmount(const TTax_Categories& taxCategories, const Invoice_Header_Rec& invoice)
{
    Money total = 0;
    for (const Invoice_Detail_Rec* line = invoice.First_Line.get(); line; line = line->Next.get()) {
        const Tax_Rec* tax = taxCategories.FindByLRN(line->Tax_Group);
        // The rate is the category's present one, not the Tax_Rate kept on the line, so changing a
        // category's rate changes the result for saved invoices too. Lines whose category is not
        // found are left out.
        if (tax && tax->Rate == 0) total += line->Amount;
    }
    return total;
}

void ClearCustomerSelection(TCustomers& customers)
{
    for (TCustomer* customer : customers)
        customer->Rec.Selected = false;
}

// Must run before a new document is summed, because AddToTaxTotal adds to whatever is there.
void ClearTaxTotals(TTax_Categories& taxCategories)
{
    for (Tax_Rec* tax : taxCategories)
        tax->Tax_Total = 0;
}

void AddToTaxTotal(TTax_Categories& taxCategories, const QString& code, Money amount)
{
    for (Tax_Rec* tax : taxCategories) {
        // Codes are compared exactly, including case, and the first category with the code takes
        // the whole amount. A code that matches none leaves the totals as they were.
        if (tax->Code.text() == code) {
            tax->Tax_Total += amount;
            return;
        }
    }
}

// The tax is worked out once per category on its summed amount, not line by line, so two lines of
// 10 and 20 in one category are taxed as 30.
Money TaxOnTaxTotals(const TTax_Categories& taxCategories, bool taxInclusive)
{
    Money tax = 0;
    for (const Tax_Rec* category : taxCategories)
        if (category->Tax_Total != 0 && category->Rate != 0)
            tax += CalcTaxAmount(taxInclusive, category->Tax_Total, category->Rate);
    return tax;
}

Money SettlementDiscount(const TPayment_Terms& paymentTerms, const Invoice_Header_Rec& invoice,
                         Date paymentDate, Date& lastDiscountDate)
{
    // Cleared first, so that the early return below leaves the caller with 0 and not an old date.
    lastDiscountDate = 0;
    const Payment_Terms_Rec* terms = paymentTerms.FindByLRN(invoice.Payment_Terms);
    if (invoice.Invoice_Total <= 0 || !terms) return 0;
    // Set before the payment date is tested, so a caller whose payment comes too late still learns
    // which day was the last.
    lastDiscountDate = CalcDiscountDate(invoice.Date, terms);
    // The last day itself still earns the discount: with a last day of 14, payment on 14 passes
    // and payment on 15 gives 0.
    if (lastDiscountDate < paymentDate) return 0;
    // Total x percentage / 100000, to a ten-thousandth of a cent and then to the cent.
    const Money discount = MulDivRound(invoice.Invoice_Total, terms->Discount_Percent, 1000000000);
    return discount > 0 ? discount : 0;
}

// Looks at the terms alone, so it can be true where SettlementDiscount gives 0 because the date
// has passed or the total is not positive.
bool TermsHaveDiscount(const TPayment_Terms& paymentTerms, const Invoice_Header_Rec& invoice)
{
    const Payment_Terms_Rec* terms = paymentTerms.FindByLRN(invoice.Payment_Terms);
    return terms && terms->Discount_Percent > 0;
}

bool ItemCodeInUse(const TTollisSystem& system, const QString& code)
{
    // The code is encoded once and compared as bytes, which saves decoding every line's code. The
    // match is therefore exact, including case.
    const QByteArray bytes = ToWin1252(code);
    auto uses = [&](const auto& line) { return line.Item_Code.view() == QByteArrayView(bytes); };
    return anyDocumentLine(system.Invoices(), uses) || anyDocumentLine(system.Quotes(), uses) ||
           anyDocumentLine(system.CreditNotes(), uses);
}

bool TaxCategoryInUse(const TTollisSystem& system, qint32 lrn)
{
    // Items are tried before the documents, whose lines take far more walking when nothing
    // matches. Documents count whatever their state, voided ones included.
    for (const Item_Rec* item : system.Items())
        if (item->Tax_Category == lrn) return true;
    auto uses = [lrn](const auto& line) { return line.Tax_Group == lrn; };
    return anyDocumentLine(system.Invoices(), uses) || anyDocumentLine(system.Quotes(), uses) ||
           anyDocumentLine(system.CreditNotes(), uses);
}

bool PaymentTermsInUse(const TInvoices& invoices, const TQuotes& quotes, qint32 lrn)
{
    for (const Invoice_Header_Rec* invoice : invoices)
        if (invoice->Payment_Terms == lrn) return true;
    for (const Quote_Header_Rec* quote : quotes)
        if (quote->Payment_Terms == lrn) return true;
    return false;
}

namespace {

// Unlike anyDocumentLine it has no early way out, as the collectors below need every line.
template <class List, class Add> void eachDocumentLine(const List& documents, Add&& add)
{
    for (const auto* document : documents)
        for (const auto* line = document->First_Line.get(); line; line = line->Next.get())
            add(*line);
}

} // namespace

QSet<QByteArray> ItemCodesInUse(const TTollisSystem& system)
{
    // Most lines repeat a few codes: compare with the last one added before
    // paying for a hash.
    QSet<QByteArray> codes;
    ShortString<20> last;
    // Marks that last holds a real code; without it a first line whose code equals the initial
    // value of last would be skipped and missing from the set.
    bool haveLast = false;
    auto add = [&](const auto& line) {
        const ShortString<20>& code = line.Item_Code;
        if (haveLast && code == last) return;
        last = code;
        haveLast = true;
        codes.insert(last.bytes());
    };
    eachDocumentLine(system.Invoices(), add);
    eachDocumentLine(system.Quotes(), add);
    eachDocumentLine(system.CreditNotes(), add);
    return codes;
}

QSet<qint32> TaxCategoriesInUse(const TTollisSystem& system)
{
    QSet<qint32> used;
    for (const Item_Rec* item : system.Items())
        used.insert(item->Tax_Category);
    qint32 last = 0;
    bool haveLast = false;
    auto add = [&](const auto& line) {
        // Only a repeat of the line just before is skipped; the set takes care of the rest. Groups
        // 0, 0, 3, 3, 0 cause three inserts and leave 0 and 3.
        if (haveLast && line.Tax_Group == last) return;
        last = line.Tax_Group;
        haveLast = true;
        used.insert(last);
    };
    eachDocumentLine(system.Invoices(), add);
    eachDocumentLine(system.Quotes(), add);
    eachDocumentLine(system.CreditNotes(), add);
    return used;
}

// Gathers in one pass what PaymentTermsInUse would search for again with each number. The values
// go in as stored, so 0 can be among them.
QSet<qint32> PaymentTermsUsed(const TInvoices& invoices, const TQuotes& quotes)
{
    QSet<qint32> used;
    for (const Invoice_Header_Rec* invoice : invoices)
        used.insert(invoice->Payment_Terms);
    for (const Quote_Header_Rec* quote : quotes)
        used.insert(quote->Payment_Terms);
    return used;
}

bool AccountInUse(const QString&)
{
    return false;
}

int DetailsRequiredLimit(const Company_Rec& company)
{
    switch (company.Country) {
    case 0:
    case 1:
        return 1000;
    case 2:
        return 250;
    default:
        return 0;
    }
}

QChar CurrencySymbol(const Company_Rec& company)
{
    return company.Country == 2 ? QChar(0x00A3) : QChar(u'$');
}

QString TaxName(const Company_Rec& company)
{
    return company.Country == 2 ? QStringLiteral("VAT") : QStringLiteral("GST");
}

QString CurrencyFormat(const Company_Rec& company)
{
    // Two sections, for positive and negative amounts, with the minus sign ahead of the symbol:
    // country 0 gives "$,0.00;-$,0.00".
    const QString symbol(CurrencySymbol(company));
    return symbol + QStringLiteral(",0.00;-") + symbol + QStringLiteral(",0.00");
}

QString FormatMoney(const Company_Rec& company, QStringView picture, bool showZero, Money amount,
                    bool withSymbol)
{
    // A zero comes out as an empty string unless showZero is set, whatever the picture says.
    if (amount == 0 && !showZero) return QString();
    return MoneyToPicture(picture, withSymbol ? CurrencySymbol(company) : QChar(u' '), amount);
}

// New Zealand (1) is judged by whether a GST number is present, and its GST_Registered flag is not
// read; the other countries go by the flag alone.
bool IsGSTRegistered(const Company_Rec& company)
{
    switch (company.Country) {
    case 1:
        return !company.GST_Number.isEmpty();
    case 0:
    case 2:
        return company.GST_Registered;
    default:
        // Only the three countries exist in the data; anything else is
        // treated as a registered company, as Australia and the United
        // Kingdom are.
        return company.GST_Registered;
    }
}

} // namespace qm
