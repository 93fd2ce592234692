// The customer screen on the large company: opening it with every customer
// and its aged balances, changing the filter, one posted invoice reaching
// its customer's row through the change cascade, and showing the ledger of
// a customer with 5,000 entries. Each filter change is printed beside a raw
// baseline of the same run (the same filter decided in a plain loop); run at
// QM_BENCH_SCALE=1, 2 and 4, a change that grows with the company as the
// baseline does keeps its ratio.

#include "large_company.h"
#include "frame/grid_manager.h"
#include "frame/messages.h"
#include "masterdata/customer_cascade.h"
#include "masterdata/customer_form.h"
#include "masterdata/customer_grid_model.h"
#include "masterdata/customer_screen_rules.h"
#include "platform/service.h"
#include "core/day_dates.h"
#include "store/tollis_system.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTableWidget>

#include <memory>

namespace qm {
namespace {

using namespace bench;

constexpr int BigLedger = 5000;

struct Fixture
{
    Fixture()
    {
        BuildLargeCompany(sys);
        Company_Rec& c = sys.Company();
        c.Preferred_Aging_Period = 2;
        if (c.Current_Processing_Date <= 0)
            c.Current_Processing_Date = dateOf(Invoices - 1) + 10;
        // One customer with a long history: entries of the company's
        // invoices, so each row looks its document up as usual.
        big = sys.Customers().Customer_At(Customers / 2);
        for (int n = 0; n < BigLedger; ++n) {
            auto e = New_Ledger_Rec();
            e->Customer = big->Rec.LRN;
            e->Date = dateOf(n * (Invoices / BigLedger));
            e->Document_Type = ldInvoice;
            e->Document_ID = 1 + n * (Invoices / BigLedger);
            e->Reference = 900000 + n;
            e->Amount = 1000 + n;
            sys.Ledger().Add(std::move(e));
        }
    }
    TTollisSystem sys;
    TCustomer* big = nullptr;
};

Fixture* theFixture = nullptr;

Fixture& fixture()
{
    return *theFixture;
}

struct Screen
{
    QWidget window;
    std::unique_ptr<TCustomerForm> screen;

    Screen()
    {
        window.resize(1400, 900);
        window.show();
        screen = std::make_unique<TCustomerForm>(&window);
        screen->resize(window.size());
        screen->show();
        QCoreApplication::processEvents();
    }

    void select(const TCustomer* customer)
    {
        const int row = screen->customerModel()->rowOf(customer);
        if (row >= 0)
            screen->gdCustomers()->selectionModel()->setCurrentIndex(
                screen->customerModel()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        screen->UpdateNow();
    }

    int rows() const { return screen->customerModel()->rowCount(); }
};

// Creating the screen (every balance refreshed, every customer's row filled)
// and its first showing.
void BM_OpenCustomerScreen(benchmark::State& state)
{
    QWidget window;
    window.resize(1400, 900);
    window.show();
    for (auto _ : state) {
        auto screen = std::make_unique<TCustomerForm>(&window);
        screen->resize(window.size());
        screen->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen->customerModel()->rowCount());
        state.PauseTiming();
        screen.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// From "All Customers" to the filter given, and back outside the timing.
void BM_ChangeFilter(benchmark::State& state)
{
    Screen s;
    const int index = int(state.range(0));
    int shown = 0;
    for (auto _ : state) {
        s.screen->SetFilterIndex(index);
        QCoreApplication::processEvents();
        shown = s.rows();
        state.PauseTiming();
        s.screen->SetFilterIndex(0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(shown);
}

// Back to "All Customers" from a filter that shows few.
void BM_ChangeFilterToAll(benchmark::State& state)
{
    Screen s;
    for (auto _ : state) {
        state.PauseTiming();
        s.screen->SetFilterIndex(4);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        s.screen->SetFilterIndex(0);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(s.rows());
    }
}

// An invoice saved elsewhere: its announcement reaches the ledger entry, the
// customer's balances and its row.
void BM_PostedInvoiceUpdatesRow(benchmark::State& state)
{
    Screen s;
    CustomerChangeCascade cascade(fixture().sys);
    Invoice_Header_Rec* invoice = fixture().sys.Invoices().At(Invoices / 2);
    Ledger_Rec* entry = fixture().sys.Ledger().FindLRN(ldInvoice, invoice->LRN);
    for (auto _ : state) {
        entry->Amount += 1;
        fixture().sys.BroadcastMessage(WM_INVOICES_CHANGED, ckChanged, invoice);
        QCoreApplication::processEvents();
    }
}

// Selecting the customer with 5,000 entries: its ledger rebuilt and shown.
void BM_ShowBigLedger(benchmark::State& state)
{
    Screen s;
    const TCustomer* other = fixture().sys.Customers().Customer_At(1);
    for (auto _ : state) {
        state.PauseTiming();
        s.select(other);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        s.select(fixture().big);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(s.screen->gdLedger()->rowCount());
    }
    state.counters["rows"] = double(s.screen->gdLedger()->rowCount());
}

// The least a filter change can cost: the same decision for every customer
// (with the scan of the invoices the active and inactive filters need), the
// passing customers collected in a list that keeps its buffer.
void BM_RawFilter(benchmark::State& state)
{
    const int index = int(state.range(0));
    const TTollisSystem& sys = fixture().sys;
    std::vector<const TCustomer*> rows;
    rows.reserve(size_t(sys.Customers().Count()));
    for (auto _ : state) {
        const QSet<qint32> recent =
            index == 5 || index == 6 ? CustomersWithRecentInvoices(sys.Invoices(), JulToday()) : QSet<qint32>();
        rows.clear();
        for (const TCustomer* c : sys.Customers())
            if (CustomerFilterPasses(*c, index, recent))
                rows.push_back(c);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(rows.size());
}

BENCHMARK(BM_OpenCustomerScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeFilter)->Arg(1)->Arg(4)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeFilterToAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostedInvoiceUpdatesRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowBigLedger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFilter)->Arg(0)->Arg(1)->Arg(4)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    qm::RegisterProgramMessages();
    {
        qm::Fixture f;
        qm::theFixture = &f;
        qm::ServiceInstall<qm::TTollisSystem> install(f.sys);
        qm::bench::RatioReporter reporter({{"BM_ChangeFilterToAll", "BM_RawFilter/0"},
                                           {"BM_ChangeFilter/1", "BM_RawFilter/1"},
                                           {"BM_ChangeFilter/4", "BM_RawFilter/4"},
                                           {"BM_ChangeFilter/6", "BM_RawFilter/6"},
                                           {"BM_ChangeFilter/7", "BM_RawFilter/7"}});
        benchmark::RunSpecifiedBenchmarks(&reporter);
        qm::theFixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
