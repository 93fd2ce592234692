// The customer screen on the large company: opening it with every customer
// and its aged balances, changing the filter, one posted invoice reaching
// its customer's row through the change cascade, and showing the ledger of
// a customer with 5,000 entries. The filter change is also measured on
// companies of two and four times the customers, each beside a raw baseline
// (the same filter decided in a plain loop) of the same run: a change that
// grows with the company as the baseline does keeps its ratio.

#include "large_company.h"
#include "frame/grid_manager.h"
#include "frame/messages.h"
#include "masterdata/customer_cascade.h"
#include "masterdata/customer_form.h"
#include "masterdata/customer_grid_model.h"
#include "masterdata/customer_screen_rules.h"
#include "platform/service.h"
#include "store/balances.h"
#include "store/tollis_system.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTableWidget>

#include <cstdio>
#include <map>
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

// ---- The filter change as the company grows ---------------------------------

// A company of scale x 10,000 customers, each with its invoices and receipts
// in the ledger, aged over four months: about half owe something, a third
// owe for three periods and more.
struct ScaledCompany
{
    explicit ScaledCompany(int scale)
    {
        Company_Rec& c = sys.Company();
        c.Company_Name.assign("Benchmark Pty Ltd");
        c.Preferred_Aging_Period = 2;
        const Date today = dateOf(0) + 200;
        c.Current_Processing_Date = today;
        const int count = Customers * scale;
        for (int n = 1; n <= count; ++n) {
            auto customer = std::make_unique<TCustomer>();
            customer->Rec.Code.assign(QByteArray::number(n).rightJustified(7, '0').prepend('C'));
            customer->Rec.Name.assign("Customer " + QByteArray::number(n));
            customer->Rec.Address_Mailing1.assign("1 Long Street");
            customer->Rec.Address_Common4.assign("Fremantle WA 6160");
            customer->Rec.Telephone_No.assign("(08) 9300 1000");
            sys.Customers().Add(std::move(customer));
        }
        // In ledger order, so every entry is appended.
        for (int n = 1; n <= count; ++n)
            for (int k = 0; k < 4; ++k) {
                auto e = New_Ledger_Rec();
                e->Customer = n;
                e->Date = today - 120 + k * 30 + n % 7;
                const bool paid = (n + k) % 2 == 0;
                e->Document_Type = ldInvoice;
                e->Document_ID = n * 4 + k;
                e->Reference = n * 4 + k;
                e->Amount = paid ? 0 : 1000 + n % 900;
                sys.Ledger().Add(std::move(e));
            }
        RefreshBalancesAtSessionDate(sys);
    }
    TTollisSystem sys;
};

ScaledCompany& scaled(int scale)
{
    static std::map<int, std::unique_ptr<ScaledCompany>> companies;
    auto& company = companies[scale];
    if (!company)
        company = std::make_unique<ScaledCompany>(scale);
    return *company;
}

// The least a filter change can cost: the same decision for every customer,
// the passing ones collected. Milliseconds, the mean of many runs.
double rawFilterMs(const TTollisSystem& sys, int index)
{
    const QSet<qint32> recent;
    std::vector<const TCustomer*> rows;
    QElapsedTimer timer;
    constexpr int runs = 50;
    timer.start();
    for (int run = 0; run < runs; ++run) {
        rows.clear();
        rows.reserve(size_t(sys.Customers().Count()));
        for (const TCustomer* c : sys.Customers())
            if (CustomerFilterPasses(*c, index, recent))
                rows.push_back(c);
        benchmark::DoNotOptimize(rows.data());
    }
    return double(timer.nsecsElapsed()) / 1e6 / runs;
}

std::map<int, double>& filterToAllMs()
{
    static std::map<int, double> times;
    return times;
}

// From "3+ Periods Overdue" to "All Customers" (the change the user waits
// longest for) on a company of range(0) times the customers.
void BM_FilterToAllScaled(benchmark::State& state)
{
    const int scale = int(state.range(0));
    ScaledCompany& company = scaled(scale);
    ServiceInstall<TTollisSystem> install(company.sys);
    Screen s;
    s.screen->SetFilterIndex(0);
    QCoreApplication::processEvents();
    const double raw = rawFilterMs(company.sys, 0);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.screen->SetFilterIndex(4);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        s.screen->SetFilterIndex(0);
        QCoreApplication::processEvents();
        total += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(s.rows());
    }
    const double mean = total / double(state.iterations());
    filterToAllMs()[scale] = mean;
    state.counters["customers"] = double(company.sys.Customers().Count());
    state.counters["rows"] = double(s.rows());
    state.counters["raw_ms"] = raw;
    state.counters["ratio_to_raw"] = mean / raw;
}

// From "All Customers" to "Current Due" on a company of range(0) times the
// customers.
void BM_FilterToCurrentDueScaled(benchmark::State& state)
{
    const int scale = int(state.range(0));
    ScaledCompany& company = scaled(scale);
    ServiceInstall<TTollisSystem> install(company.sys);
    Screen s;
    const double raw = rawFilterMs(company.sys, 1);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.screen->SetFilterIndex(0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        s.screen->SetFilterIndex(1);
        QCoreApplication::processEvents();
        total += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(s.rows());
    }
    const double mean = total / double(state.iterations());
    state.counters["customers"] = double(company.sys.Customers().Count());
    state.counters["rows"] = double(s.rows());
    state.counters["raw_ms"] = raw;
    state.counters["ratio_to_raw"] = mean / raw;
}

BENCHMARK(BM_OpenCustomerScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeFilter)->Arg(1)->Arg(4)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeFilterToAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostedInvoiceUpdatesRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowBigLedger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterToAllScaled)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterToCurrentDueScaled)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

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
        benchmark::RunSpecifiedBenchmarks();
        qm::theFixture = nullptr;
        // Linear means four times the customers take about four times as long.
        const auto& times = qm::filterToAllMs();
        if (times.count(1) && times.count(4) && times.at(1) > 0)
            std::printf("Filter to All Customers, 1x to 4x the customers: %.1f times as long\n",
                        times.at(4) / times.at(1));
    }
    benchmark::Shutdown();
    return 0;
}
