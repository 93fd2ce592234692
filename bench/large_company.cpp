/*
 * Fills an empty company with customers, accounts, taxes, terms, items and documents whose
 * contents follow from their numbers, with no random source, so that two runs at one scale measure
 * the same data. The tables come first because the document lines look up their items. Each
 * document leaves a ledger entry in a list, which is sorted and added once the documents are in,
 * and the company is then marked complete. The reporter in the second half collects times as the
 * benchmarks finish and prints the chosen ratios when the run ends.
 */
#include "large_company.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qm::bench {

namespace {
// The same day as FirstDay in the report benchmarks, which work out their report date from it; the
// two must change together.
constexpr Date FirstDay = 146100;

int scaleFromEnvironment()
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("QM_BENCH_SCALE", &ok);
    // "3" gives 3, while an unset variable, a word, 0 or 65 all give 1.
    return ok && scale >= 1 && scale <= 64 ? scale : 1;
}
} // namespace

// In this order: the counts are worked out from the scale.
const int Scale = scaleFromEnvironment();
// These are set by code at start-up, not at compile time. A static initialiser in another source
// file may run earlier and find zeros, so they should be read once main has begun.
const int Customers = 10000 * Scale;
const int Invoices = 100000 * Scale;
const int Receipts = 50000 * Scale;
const int CreditNotes = 10000 * Scale;
const int Quotes = 10000 * Scale;
const int Items = 1000 * Scale;
const int Accounts = 200 * Scale;
const int PaymentTerms = 100 * Scale;
const int TaxCategories = 20 * Scale;

namespace {

// The customers with long ledgers: LongLedgers in every LongLedgerSpan
// documents of each kind belong to them, so that their ledgers grow with the
// company as its lists do.
constexpr int LongLedgers = 5;
// Five in fifty is a tenth of the documents, a fiftieth for each of the five: 2,000 invoices
// apiece at 1x. Must be larger than LongLedgers, or the other customers get nothing.
constexpr int LongLedgerSpan = 50;

// Document 101 leaves 1 and goes to customer 2; document 10,007 leaves 7 and goes to customer 8 of
// 10,000. As the number of customers is a multiple of 50, customers 51 to 55, 101 to 105 and so on
// get no documents.
qint32 customerAmong(int document, int customers)
{
    const int share = document % LongLedgerSpan;
    return share < LongLedgers ? share + 1 : document % customers + 1;
}

// Two characters, the first a letter that no benchmark's own tax codes use.
QByteArray taxCode(int n)
{
    static const char first[] = "ABCDFHIJKMNOPQRTUVWXYZ";
    static const char second[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray code;
    // n counts in base 36 and must stay below TaxCodes: 0 gives "A0", 37 gives "B1".
    code += first[n / 36];
    code += second[n % 36];
    return code;
}
// The 22 letters without E, G, L and S, times 36 second characters: 792 codes. BuildLargeCompany
// makes no more extra categories than this, whatever the scale.
constexpr int TaxCodes = 22 * 36;

// Descriptions of several lengths, some long enough to wrap in a report.
QByteArray itemDescription(int n)
{
    static const char* const words[] = {"Standard", "Heavy duty", "Stainless", "Galvanised", "Compact",
                                        "Industrial", "Replacement", "Premium"};
    QByteArray text = QByteArray(words[n % 8]) + " part " + QByteArray::number(n);
    // Every fourth item gets the long text, so it falls to the "Standard" and "Compact" ones.
    if (n % 4 == 0) text += ", supplied with fixings, a mounting plate and the printed instructions for fitting";
    return text;
}

QByteArray accountCode(int n)
{
    return "4-" + QByteArray::number(1000 + n);
}

} // namespace

// Knows just the scale from the environment. It agrees with a company built at scale 1; for a
// larger one BuildLargeCompany uses its own customer count.
qint32 customerOf(int document)
{
    return customerAmong(document, Customers);
}
Date dateOf(int document)
{
    // The dates start again after 3,000 documents, so a higher number does not mean a later date:
    // document 3001 is dated FirstDay + 1.
    return FirstDay + document % 3000;
}

// Expects an empty company, since records refer to one another by numbers counted from 1. The
// scale multiplies the counts above, which already hold the scale of the environment; values below
// 1 count as 1.
void BuildLargeCompany(TTollisSystem& sys, int scale)
{
    scale = std::max(scale, 1);
    const int customers = Customers * scale;
    const int invoices = Invoices * scale;
    const int receipts = Receipts * scale;
    const int creditNotes = CreditNotes * scale;
    const int quotes = Quotes * scale;
    const int items = Items * scale;
    const int accounts = Accounts * scale;
    const int terms = PaymentTerms * scale;
    const int taxes = std::min(TaxCategories * scale, TaxCodes);
    const auto customerAt = [customers](int document) { return customerAmong(document, customers); };
    sys.Company().Company_Name.assign("Benchmark Pty Ltd");
    for (int c = 1; c <= customers; ++c) {
        auto customer = std::make_unique<TCustomer>();
        // Padded with zeros so that the order by code is the order by number: customer 1 is
        // "C000001". No LRN is given here; the documents rely on the customers being numbered in
        // the order they are added.
        customer->Rec.Code.assign(QByteArray::number(c).rightJustified(6, '0').prepend('C'));
        customer->Rec.Name.assign("Customer " + QByteArray::number(c));
        customer->Rec.Address_Mailing1.assign("1 Long Street");
        sys.Customers().Add(std::move(customer));
    }

    for (int a = 0; a < accounts; ++a) {
        auto account = NewRecord<Account_Rec>();
        account->LRN = a + 1;
        account->Account_Code.assign(accountCode(a));
        account->Account_Description.assign("Sales of product group " + QByteArray::number(a));
        account->Posting_Allowed = true;
        sys.Chart().Insert(std::move(account));
    }
    // The account the tax categories name by its code; it takes the record number after the sales
    // accounts.
    auto taxAccount = NewRecord<Account_Rec>();
    taxAccount->LRN = accounts + 1;
    taxAccount->Account_Code.assign("2-1200");
    taxAccount->Account_Description.assign("GST collected");
    sys.Chart().Insert(std::move(taxAccount));

    auto tax = NewRecord<Tax_Rec>();
    tax->Code.assign("G");
    tax->Rate = 10000;
    tax->Account_Code.assign("2-1200");
    sys.TaxCategories().Add(std::move(tax));
    // The other categories carry the same rate, so that every line's tax
    // stays what its invoice says.
    for (int t = 0; t < taxes; ++t) {
        auto extra = NewRecord<Tax_Rec>();
        extra->Code.assign(taxCode(t));
        extra->Description.assign("Goods and services, class " + QByteArray::number(t));
        extra->Rate = 10000;
        extra->Account_Code.assign("2-1200");
        sys.TaxCategories().Add(std::move(extra));
    }
    // Counted after the last category is in, "G" included: 21 at 1x. It is the divisor for the tax
    // groups below, which run from 1 to this number.
    const qint32 taxGroups = qint32(sys.TaxCategories().Count());

    for (int t = 1; t <= terms; ++t) {
        auto rec = NewRecord<Payment_Terms_Rec>();
        rec->Code.assign("BT" + QByteArray::number(t).rightJustified(5, '0'));
        rec->Description.assign("Net " + QByteArray::number(7 + t % 60) + " days");
        // From 7 to 66 days. The invoices repeat this formula for their due dates, so the two must
        // change together.
        rec->Due_Day = 7 + t % 60;
        if (t % 3 == 0) {
            rec->Discount_Percent = 2000;
            rec->Discount_Day = 7;
        }
        sys.PaymentTerms().Add(std::move(rec));
    }

    // Added before the others so that it becomes record 1.
    auto item = NewRecord<Item_Rec>();
    item->Code.assign("WIDGET");
    item->Description = "A widget of the standard kind";
    item->Unit_Price = 1000;
    sys.Items().Add(std::move(item));
    for (int n = 1; n <= items; ++n) {
        auto extra = NewRecord<Item_Rec>();
        extra->Code.assign("W" + QByteArray::number(n).rightJustified(6, '0'));
        extra->Description = itemDescription(n);
        extra->Unit_of_Sale.assign("each");
        extra->Unit_Price = 1000;
        extra->Is_Taxable = true;
        extra->Tax_Category = 1 + n % taxGroups;
        extra->Account_Code.assign(accountCode(n % accounts));
        sys.Items().Add(std::move(extra));
    }
    // The items by record number (the list is by code): 1 is the widget.
    std::vector<const Item_Rec*> itemByLRN(size_t(items) + 2, nullptr);
    // The table has items + 2 places because index 0 is not used and the widget comes on top of
    // the items. The pointers stay good as the company owns the records and no item is added after
    // this.
    for (const Item_Rec* i : sys.Items())
        if (i->LRN >= 1 && i->LRN <= items + 1) itemByLRN[size_t(i->LRN)] = i;
    // Each line names an item (and its account), the n-th line of a document
    // a different one. The item comes from a mix of the document and the
    // line, so that at every scale the lines of any run of dates name the
    // items alike: a step through the items that shared a factor with their
    // count (1,001 at 1x is 7 x 11 x 13) named only some of them there, and
    // a report of the last months then had fewer rows at 1x than its share.
    const auto fillLine = [&](auto& line, int document, int l) {
        const quint32 mix = quint32(document) * 2654435761u ^ quint32(l) * 40503u;
        const Item_Rec* sold = itemByLRN[size_t(1 + (mix >> 8) % quint32(items + 1))];
        line.Item_ID = sold->LRN;
        line.Tax_Group = 1 + (document + l) % taxGroups;
        line.Item_Code.assign(sold->Code.view());
        line.Item_Desc = sold->Description;
        line.Account_Code.assign(accountCode((document + l) % accounts));
        // One unit, with four implied decimals, at a price of 1000 makes the amount of 1000. The
        // document totals below count on exactly this amount per line.
        line.Quantity = 10000;
        line.Unit_Price = 1000;
        line.Amount = 1000;
        line.Tax_Rate = 10000;
    };

    // What a ledger entry needs from its document, kept aside because the documents are made kind
    // by kind while the ledger is ordered by customer and date.
    struct Entry
    {
        qint32 customer;
        Date date;
        quint8 type;
        qint32 document;
        Money amount;
    };
    std::vector<Entry> entries;

    for (int i = 1; i <= invoices; ++i) {
        auto h = NewRecord<Invoice_Header_Rec>();
        h->LRN = i;
        h->Customer = customerAt(i);
        h->Reference_No = i;
        h->Date = dateOf(i);
        h->Payment_Terms = 1 + i % terms;
        // The date plus the days of the chosen terms: invoice 5 has terms 6, which allow 13 days.
        h->Due_Date = h->Date + 7 + (1 + i % terms) % 60;
        h->GST_Inclusive = true;
        h->Total_Sales_Amount = h->Invoice_Total = h->Balance_Payable = 1000 * LinesPerInvoice;
        // An amount of 1000 including 10 per cent tax contains 90.9, rounded to 91 for each line.
        h->Total_Tax_Amount = 91 * LinesPerInvoice;
        // Receipt r pays invoice r in full, so the invoices up to the number of receipts are
        // settled: half of them, at each scale.
        const bool paid = i <= receipts;
        h->Total_Amount_Received = paid ? h->Invoice_Total : 0;
        h->Balance = h->Invoice_Total - h->Total_Amount_Received;
        for (int l = 1; l <= LinesPerInvoice; ++l) {
            auto line = NewRecord<Invoice_Detail_Rec>();
            line->LRN = l;
            line->Invoice_Header = i;
            line->Sequence_No = l;
            fillLine(*line, i, l);
            AddInvoiceLine(*h, std::move(line));
        }
        // Has to come before the move into the company, after which h is empty.
        entries.push_back({h->Customer, h->Date, ldInvoice, i, h->Invoice_Total});
        sys.Invoices().Add(std::move(h));
    }
    for (int q = 1; q <= quotes; ++q) {
        auto h = NewRecord<Quote_Header_Rec>();
        h->LRN = q;
        // Three times the number picks the customer, the date and the items, so that quotes do not
        // simply copy the invoices of the same number: quote 17 counts as document 51 and goes to
        // customer 2.
        h->Customer = customerAt(q * 3);
        h->Reference_No = q;
        h->Date = dateOf(q * 3);
        h->Valid_Until = h->Date + 30;
        h->Payment_Terms = 1 + q % terms;
        h->GST_Inclusive = true;
        h->Total_Sales_Amount = h->Quote_Total = 1000 * LinesPerQuote;
        h->Total_Tax_Amount = 91 * LinesPerQuote;
        for (int l = 1; l <= LinesPerQuote; ++l) {
            auto line = NewRecord<Quote_Detail_Rec>();
            line->LRN = l;
            line->Quote_Header = q;
            line->Sequence_No = l;
            fillLine(*line, q * 3, l);
            AddQuoteLine(*h, std::move(line));
        }
        entries.push_back({h->Customer, h->Date, ldQuote, q, h->Quote_Total});
        sys.Quotes().Add(std::move(h));
    }
    for (int r = 1; r <= receipts; ++r) {
        auto h = NewRecord<Receipt_Header_Rec>();
        h->LRN = r;
        // The same number as for the invoice it pays, so receipt and invoice agree in customer and
        // date.
        h->Customer = customerAt(r);
        h->Date = dateOf(r);
        h->Reference_No = r;
        h->Cheque_Number.assign("000123");
        h->Total_Amount_Received = 1000 * LinesPerInvoice;
        auto line = NewRecord<Receipt_Detail_Rec>();
        line->Receipt_Header = r;
        line->Invoice = r;
        line->Payment_Amount = h->Total_Amount_Received;
        AddReceiptLine(*h, std::move(line));
        // Negative, as are the credit notes, because these reduce what the customer owes.
        entries.push_back({h->Customer, h->Date, ldReceipt, r, -h->Total_Amount_Received});
        sys.Receipts().Add(std::move(h));
    }
    for (int n = 1; n <= creditNotes; ++n) {
        auto h = NewRecord<Credit_Note_Header_Rec>();
        h->LRN = n;
        h->Customer = customerAt(n * 7);
        h->Date = dateOf(n * 7);
        h->Reference_No = n;
        h->GST_Inclusive = true;
        // The whole credit is still open: no receipt or invoice above uses any of it.
        h->Total_Credit_Amount = h->Credit_Note_Total = h->Balance = 1000;
        auto line = NewRecord<Credit_Note_Detail_Rec>();
        line->LRN = 1;
        line->Credit_Note_Header = n;
        line->Sequence_No = 1;
        fillLine(*line, n * 7, 1);
        AddCreditNoteLine(*h, std::move(line));
        entries.push_back({h->Customer, h->Date, ldCreditNote, n, -1000});
        sys.CreditNotes().Add(std::move(h));
    }
    // Nothing above advances these counters, as the numbers were given directly; without them a
    // new document would start again at a number in use.
    sys.Company().Last_Refce[lrInvoiceNo] = invoices;
    sys.Company().Last_Refce[lrQuoteNo] = quotes;
    sys.Company().Last_Refce[lrReceiptNo] = receipts;
    sys.Company().Last_Refce[lrCreditNoteNo] = creditNotes;

    // In ledger order, so that every entry is appended.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Equal customer and date keep the order in which the documents were made, thanks to the
        // stable sort, so an invoice comes before the receipt that pays it on the same day.
        return a.customer != b.customer ? a.customer < b.customer : a.date < b.date;
    });
    for (const Entry& e : entries) {
        auto r = NewRecord<Ledger_Rec>();
        r->Customer = e.customer;
        r->Date = e.date;
        r->Document_Type = e.type;
        r->Document_ID = e.document;
        r->Reference = e.document;
        r->Amount = e.amount;
        sys.Ledger().Add(std::move(r));
    }
    sys.SetCompanyComplete();
}

// Each pair is a benchmark and the one it is divided by, under their registered names without the
// settings the library appends.
RatioReporter::RatioReporter(std::vector<std::pair<std::string, std::string>> ratios)
    : ratios_(std::move(ratios))
{
}

namespace {

// A benchmark's name without the settings the library adds to it
// ("/iterations:3", "/min_time:1.000", "/repeats:5").
std::string withoutSettings(std::string name)
{
    // Cuts from the end for as long as the last part contains a colon:
    // "BM_Build/QuoteList/iterations:3/repeats:5" loses two parts and stops at "/QuoteList".
    for (size_t slash = name.rfind('/'); slash != std::string::npos && name.find(':', slash) != std::string::npos;
         slash = name.rfind('/'))
        name.erase(slash);
    return name;
}

} // namespace

// Stores the seconds per iteration of each run and then lets the base class print its rows. Single
// runs and medians are kept apart, as Finalize uses one set or the other.
void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // A failed run has no usable time, and zero iterations would divide by zero.
        if (run.error_occurred || run.iterations == 0) continue;
        const std::string name = run.run_name.str();
        if (run.run_type == Run::RT_Aggregate) {
            // Of repetitions, the median is taken: one disturbed repetition
            // does not make a ratio.
            if (run.aggregate_name != "median") continue;
            const double seconds = run.real_accumulated_time / double(run.iterations);
            medians_[name] = seconds;
            medians_[withoutSettings(name)] = seconds;
            // emplace keeps the first value, so the bare "BM_Build" stands for the first report of
            // that family, while the longer names above are overwritten by the latest run.
            medians_.emplace(name.substr(0, name.find('/')), seconds);
            continue;
        }
        if (run.run_type != Run::RT_Iteration) continue;
        const double seconds = run.real_accumulated_time / double(run.iterations);
        seconds_[name] = seconds;
        seconds_[withoutSettings(name)] = seconds;
        // Also under the bare name, without "/min_time:2.000" and the like.
        seconds_.emplace(name.substr(0, name.find('/')), seconds);
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    // A single median is enough to make every ratio come from medians; the times of the separate
    // repetitions are then not used.
    const bool repeated = !medians_.empty();
    std::printf("Ratios at scale %d (%d customers, %d invoices)%s:\n", Scale, Customers, Invoices,
                repeated ? ", medians of the repetitions" : "");
    const auto find = [&](const std::string& name) {
        const auto& times = repeated ? medians_ : seconds_;
        const auto found = times.find(name);
        return found == times.end() ? -1.0 : found->second;
    };
    for (const auto& [name, baseline] : ratios_) {
        const double a = find(name);
        const double b = find(baseline);
        // Passes over a pair when either benchmark was filtered out or failed, which find reports
        // as -1, and when the baseline is zero.
        if (a < 0 || b <= 0) continue;
        // The times are held in seconds: 0.120 over 0.040 prints 3.00 with 120.000 ms and 40.000
        // ms.
        std::printf("  %-40s / %-28s = %6.2f  (%.3f ms / %.3f ms)\n", name.c_str(), baseline.c_str(), a / b, a * 1e3,
                    b * 1e3);
    }
    std::fflush(stdout);
}

// The invoice must already carry its LRN, because the entry copies it before the invoice is handed
// to the company and the pointer becomes empty.
void AddInvoiceWithLedgerEntry(TTollisSystem& sys, std::unique_ptr<Invoice_Header_Rec> invoice)
{
    auto e = NewRecord<Ledger_Rec>();
    e->Customer = invoice->Customer;
    e->Date = invoice->Date;
    e->Document_Type = ldInvoice;
    e->Document_ID = invoice->LRN;
    e->Reference = invoice->Reference_No;
    e->Amount = invoice->Invoice_Total;
    sys.Invoices().Add(std::move(invoice));
    sys.Ledger().Add(std::move(e));
}

} // namespace qm::bench
