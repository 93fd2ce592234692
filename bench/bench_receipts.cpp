// Receipt entry on the large company: one customer with 1,000 open invoices.
// Opening the entry for that customer (the allocation alone, and the screen
// with its grids), and posting a receipt against 50 of the invoices; the save
// of the company file is not counted.
//
// The post is timed on the company at 1x, 2x and 4x its size in one run
// (BM_PostReceiptAgainst50/1, /2, /4), each beside its raw baseline
// (BM_RawPostReceipt): the records a post makes, handed to plain lists
// without a check or a search, and the 50 invoices paid. Its cost must not
// grow with the company; run with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true for medians of interleaved
// repetitions.

#include "large_company.h"
#include "frame/common_data.h"
#include "platform/service.h"
#include "sales/receipt_allocation.h"
#include "sales/receipt_entry_form.h"
#include "store/document_void.h"
#include "store/numbering.h"
#include "store/receipt_posting.h"
#include "store/receipt_rules.h"
#include "store/tollis_system.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <map>
#include <memory>
#include <vector>

namespace qm {
namespace {

using namespace bench;

constexpr int OpenInvoices = 1000;
constexpr int PaidPerReceipt = 50;

class BenchCompanyAccess : public CompanyAccess
{
  public:
    explicit BenchCompanyAccess(TTollisSystem& system) : system_(system) {}
    TTollisSystem& System() override { return system_; }
    void RescanCompanies() override {}
    void SetCurrentCompany(const QString&) override {}
    QString LoadCompany() override { return {}; }
    void SaveCurrentCompany() override {}

  private:
    TTollisSystem& system_;
};

struct Fixture
{
    explicit Fixture(int scale = 1)
    {
        BuildLargeCompany(sys, scale);
        sys.Company().Current_Processing_Date = dateOf(0) + 3000;
        auto terms = NewRecord<Payment_Terms_Rec>();
        terms->Code.assign("D2");
        terms->Discount_Percent = 2000;
        terms->Discount_Day = 7;
        terms->Due_Day = 30;
        const qint32 termsLRN = sys.PaymentTerms().Add(std::move(terms));

        auto customer = std::make_unique<TCustomer>();
        customer->Rec.Code.assign("BIGBUYER");
        customer->Rec.Name.assign("The Customer With Many Invoices");
        big = customer.get();
        sys.Customers().Add(std::move(customer));
        for (int i = 0; i < OpenInvoices; ++i) {
            auto h = NewRecord<Invoice_Header_Rec>();
            h->Customer = big->Rec.LRN;
            h->Reference_No = Invoices * scale + 1 + i;
            h->Date = dateOf(i);
            h->GST_Inclusive = true;
            h->Payment_Terms = i % 2 ? termsLRN : 0;
            h->Total_Sales_Amount = h->Invoice_Total = h->Balance_Payable = h->Balance = 5000 + i;
            auto line = NewRecord<Invoice_Detail_Rec>();
            line->LRN = 1;
            line->Amount = h->Invoice_Total;
            AddInvoiceLine(*h, std::move(line));
            const qint32 lrn = sys.Invoices().Add(std::move(h));
            const Invoice_Header_Rec* added = sys.Invoices().FindByLRN(lrn);
            auto e = NewRecord<Ledger_Rec>();
            e->Customer = big->Rec.LRN;
            e->Date = added->Date;
            e->Document_Type = ldInvoice;
            e->Document_ID = lrn;
            e->Reference = added->Reference_No;
            e->Amount = added->Invoice_Total;
            sys.Ledger().Add(std::move(e));
        }
        sys.Company().Last_Refce[lrInvoiceNo] = Invoices * scale + OpenInvoices;
    }

    TTollisSystem sys;
    TCustomer* big = nullptr;
};

Fixture* theFixture = nullptr;

// The larger companies, made when a benchmark first needs them.
Fixture& fixtureAt(int scale)
{
    static std::map<int, std::unique_ptr<Fixture>> larger;
    if (scale == 1) return *theFixture;
    auto& slot = larger[scale];
    if (!slot) slot = std::make_unique<Fixture>(scale);
    return *slot;
}

void BM_OpenAllocation(benchmark::State& state)
{
    Fixture& f = *theFixture;
    ReceiptAllocation model(f.sys);
    for (auto _ : state) {
        model.Load(f.big);
        benchmark::DoNotOptimize(model.Invoices().data());
    }
    state.counters["rows"] = double(model.Invoices().size());
}

void BM_OpenReceiptScreen(benchmark::State& state)
{
    Fixture& f = *theFixture;
    BenchCompanyAccess access(f.sys);
    ServiceInstall<TTollisSystem> useSystem(f.sys);
    TdmCommon common(access);
    ServiceInstall<TdmCommon> useCommon(common);
    TReceiptEntryForm screen;
    screen.resize(1200, 800);
    screen.show();
    QCoreApplication::processEvents();
    size_t rows = 0;
    for (auto _ : state) {
        // Choosing the customer, and the screen laid out and painted.
        screen.SetCustomerCode(QStringLiteral("BIGBUYER"));
        QCoreApplication::processEvents();
        state.PauseTiming();
        rows = screen.Allocation().Invoices().size();
        screen.SetCustomerCode(QString());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

// The allocation of the post: 50 of the big buyer's invoices paid in full.
ReceiptAllocation& allocationOf(Fixture& f)
{
    static std::map<Fixture*, std::unique_ptr<ReceiptAllocation>> models;
    auto& model = models[&f];
    if (!model) {
        model = std::make_unique<ReceiptAllocation>(f.sys);
        model->Load(f.big);
        for (int r = 0; r < PaidPerReceipt; ++r)
            model->SetFullyPaid(r * (OpenInvoices / PaidPerReceipt), true);
        model->Equals();
    }
    return *model;
}

void BM_PostReceiptAgainst50(benchmark::State& state)
{
    Fixture& f = fixtureAt(int(state.range(0)));
    ReceiptAllocation& model = allocationOf(f);
    ReceiptEntryFields fields;
    fields.customerCode = QStringLiteral("BIGBUYER");
    fields.date = f.sys.Company().Current_Processing_Date;
    for (auto _ : state) {
        state.PauseTiming();
        fields.number = NextReceiptNumber(f.sys.Company(), f.sys.Receipts());
        const ReceiptPosting posting = model.Posting(fields);
        state.ResumeTiming();
        const PostedReceipt posted = PostReceipt(f.sys, posting);
        state.PauseTiming();
        // Voided again, so that every round pays the same invoices.
        TDocumentVoid(f.sys, posted.receipt).Apply({fields.date, QStringLiteral("Voided"), QStringLiteral("bench")});
        state.ResumeTiming();
    }
    state.counters["receipts"] = double(f.sys.Receipts().Count());
}

// The least a post can cost: the receipt with its 50 lines and its ledger
// entry with 50 details made, each kept in a plain list (no check, no
// search, no order to keep), and the 50 invoices paid.
void BM_RawPostReceipt(benchmark::State& state)
{
    Fixture& f = fixtureAt(int(state.range(0)));
    ReceiptAllocation& model = allocationOf(f);
    ReceiptEntryFields fields;
    fields.customerCode = QStringLiteral("BIGBUYER");
    fields.date = f.sys.Company().Current_Processing_Date;
    fields.number = NextReceiptNumber(f.sys.Company(), f.sys.Receipts());
    const ReceiptPosting posting = model.Posting(fields);
    std::vector<Invoice_Header_Rec*> invoices;
    for (const InvoicePayment& pay : posting.invoices)
        invoices.push_back(f.sys.Invoices().FindByLRN(pay.invoice));
    std::vector<std::unique_ptr<Receipt_Header_Rec>> receipts;
    std::vector<std::unique_ptr<Ledger_Rec>> entries;
    for (auto _ : state) {
        auto header = New_Receipt_Header_Rec();
        header->Customer = posting.customer;
        header->Reference_No = posting.number;
        header->Date = posting.date;
        header->Total_Amount_Received = posting.received;
        auto entry = New_Ledger_Rec();
        entry->Customer = posting.customer;
        entry->Date = posting.date;
        entry->Document_Type = ldReceipt;
        entry->Reference = posting.number;
        entry->Amount = -posting.received;
        for (size_t i = 0; i < invoices.size(); ++i) {
            const InvoicePayment& pay = posting.invoices[i];
            auto line = New_Receipt_Detail_Rec();
            line->Invoice = pay.invoice;
            line->Sequence_No = qint32(i + 1);
            line->Payment_Amount = pay.payment;
            AddReceiptLine(*header, std::move(line));
            Add_Ledger_Detail_Rec(entry.get(), invoices[i]->Date,
                                  QStringLiteral("Applied to Invoice %1").arg(invoices[i]->Reference_No), -pay.payment);
            invoices[i]->Balance -= pay.payment;
        }
        receipts.push_back(std::move(header));
        entries.push_back(std::move(entry));
        state.PauseTiming();
        for (size_t i = 0; i < invoices.size(); ++i)
            invoices[i]->Balance += posting.invoices[i].payment;
        receipts.clear();
        entries.clear();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_OpenAllocation)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenReceiptScreen)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RawPostReceipt)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(2)->Arg(4)->Iterations(400);
BENCHMARK(BM_PostReceiptAgainst50)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(2)->Arg(4)->Iterations(400);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        qm::Fixture f;
        qm::theFixture = &f;
        std::vector<std::pair<std::string, std::string>> ratios;
        for (const char* scale : {"1", "2", "4"})
            ratios.emplace_back(std::string("BM_PostReceiptAgainst50/") + scale,
                                std::string("BM_RawPostReceipt/") + scale);
        ratios.emplace_back("BM_PostReceiptAgainst50/2", "BM_PostReceiptAgainst50/1");
        ratios.emplace_back("BM_PostReceiptAgainst50/4", "BM_PostReceiptAgainst50/2");
        qm::bench::RatioReporter reporter(std::move(ratios));
        benchmark::RunSpecifiedBenchmarks(&reporter);
        qm::theFixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
