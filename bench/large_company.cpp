#include "large_company.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qm::bench {

namespace {
constexpr Date FirstDay = 146100;

int scaleFromEnvironment()
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("QM_BENCH_SCALE", &ok);
    return ok && scale >= 1 && scale <= 64 ? scale : 1;
}
} // namespace

// In this order: the counts are worked out from the scale.
const int Scale = scaleFromEnvironment();
const int Customers = 10000 * Scale;
const int Invoices = 100000 * Scale;
const int Receipts = 50000 * Scale;
const int CreditNotes = 10000 * Scale;

qint32 customerOf(int document)
{
    return document % Customers + 1;
}
Date dateOf(int document)
{
    return FirstDay + document % 3000;
}

void BuildLargeCompany(TTollisSystem& sys, int scale)
{
    scale = std::max(scale, 1);
    const int customers = Customers * scale;
    const int invoices = Invoices * scale;
    const int receipts = Receipts * scale;
    const int creditNotes = CreditNotes * scale;
    const auto customerAt = [customers](int document) { return qint32(document % customers + 1); };
    sys.Company().Company_Name.assign("Benchmark Pty Ltd");
    for (int c = 1; c <= customers; ++c) {
        auto customer = std::make_unique<TCustomer>();
        customer->Rec.Code.assign(QByteArray::number(c).rightJustified(6, '0').prepend('C'));
        customer->Rec.Name.assign("Customer " + QByteArray::number(c));
        customer->Rec.Address_Mailing1.assign("1 Long Street");
        sys.Customers().Add(std::move(customer));
    }
    auto tax = NewRecord<Tax_Rec>();
    tax->Code.assign("G");
    tax->Rate = 10000;
    sys.TaxCategories().Add(std::move(tax));
    auto item = NewRecord<Item_Rec>();
    item->Code.assign("WIDGET");
    item->Description = "A widget of the standard kind";
    item->Unit_Price = 1000;
    sys.Items().Add(std::move(item));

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
        h->GST_Inclusive = true;
        h->Total_Sales_Amount = h->Invoice_Total = h->Balance_Payable = 1000 * LinesPerInvoice;
        h->Total_Tax_Amount = 91 * LinesPerInvoice;
        const bool paid = i <= receipts;
        h->Total_Amount_Received = paid ? h->Invoice_Total : 0;
        h->Balance = h->Invoice_Total - h->Total_Amount_Received;
        for (int l = 1; l <= LinesPerInvoice; ++l) {
            auto line = NewRecord<Invoice_Detail_Rec>();
            line->LRN = l;
            line->Invoice_Header = i;
            line->Sequence_No = l;
            line->Item_ID = 1;
            line->Tax_Group = 1;
            line->Item_Code.assign("WIDGET");
            line->Item_Desc = "A widget of the standard kind";
            line->Quantity = 10000;
            line->Unit_Price = 1000;
            line->Amount = 1000;
            line->Tax_Rate = 10000;
            AddInvoiceLine(*h, std::move(line));
        }
        entries.push_back({h->Customer, h->Date, ldInvoice, i, h->Invoice_Total});
        sys.Invoices().Add(std::move(h));
    }
    for (int r = 1; r <= receipts; ++r) {
        auto h = NewRecord<Receipt_Header_Rec>();
        h->LRN = r;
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
        h->Total_Credit_Amount = h->Credit_Note_Total = h->Balance = 1000;
        auto line = NewRecord<Credit_Note_Detail_Rec>();
        line->LRN = 1;
        line->Credit_Note_Header = n;
        line->Amount = 1000;
        AddCreditNoteLine(*h, std::move(line));
        entries.push_back({h->Customer, h->Date, ldCreditNote, n, -1000});
        sys.CreditNotes().Add(std::move(h));
    }

    // In ledger order, so that every entry is appended.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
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

RatioReporter::RatioReporter(std::vector<std::pair<std::string, std::string>> ratios)
    : ratios_(std::move(ratios))
{
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
        const std::string name = run.benchmark_name();
        const double seconds = run.real_accumulated_time / double(run.iterations);
        seconds_[name] = seconds;
        // Also under the bare name, without "/min_time:2.000" and the like.
        seconds_.emplace(name.substr(0, name.find('/')), seconds);
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::printf("Ratios at scale %d (%d customers, %d invoices):\n", Scale, Customers, Invoices);
    for (const auto& [name, baseline] : ratios_) {
        const auto a = seconds_.find(name);
        const auto b = seconds_.find(baseline);
        if (a == seconds_.end() || b == seconds_.end() || b->second <= 0) continue;
        std::printf("  %-40s / %-28s = %6.2f  (%.1f ms / %.1f ms)\n", name.c_str(), baseline.c_str(),
                    a->second / b->second, a->second * 1e3, b->second * 1e3);
    }
    std::fflush(stdout);
}

} // namespace qm::bench
