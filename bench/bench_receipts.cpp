// Receipt entry on the large company: one customer with 1,000 open invoices.
// Opening the entry for that customer (the allocation alone, and the screen
// with its grids), and posting a receipt against 50 of the invoices; the save
// of the company file is not counted.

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

#include <memory>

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
    Fixture()
    {
        BuildLargeCompany(sys);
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
            h->Reference_No = Invoices + 1 + i;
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
        sys.Company().Last_Refce[lrInvoiceNo] = Invoices + OpenInvoices;
    }

    TTollisSystem sys;
    TCustomer* big = nullptr;
};

Fixture* theFixture = nullptr;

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

void BM_PostReceiptAgainst50(benchmark::State& state)
{
    Fixture& f = *theFixture;
    ReceiptAllocation model(f.sys);
    model.Load(f.big);
    for (int r = 0; r < PaidPerReceipt; ++r)
        model.SetFullyPaid(r * (OpenInvoices / PaidPerReceipt), true);
    model.Equals();
    ReceiptEntryFields fields;
    fields.customerCode = QStringLiteral("BIGBUYER");
    fields.date = f.sys.Company().Current_Processing_Date;
    for (auto _ : state) {
        state.PauseTiming();
        fields.number = NextReceiptNumber(f.sys);
        const ReceiptPosting posting = model.Posting(fields);
        state.ResumeTiming();
        const PostedReceipt posted = PostReceipt(f.sys, posting);
        state.PauseTiming();
        // Voided again, so that every round pays the same invoices.
        TDocumentVoid(f.sys, posted.receipt).Apply({fields.date, QStringLiteral("Voided"), QStringLiteral("bench")});
        state.ResumeTiming();
    }
}

BENCHMARK(BM_OpenAllocation)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenReceiptScreen)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PostReceiptAgainst50)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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
        benchmark::RunSpecifiedBenchmarks();
        qm::theFixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
