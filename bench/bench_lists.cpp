// The invoice list on the large company: opening it over 100,000 invoices,
// changing its filter and its sort column, and one posted invoice reaching
// its row.

#include "large_company.h"

#include "frame/messages.h"
#include "platform/service.h"
#include "sales/invoice_list_form.h"
#include "store/invoice_list.h"
#include "store/tollis_system.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>

#include <algorithm>
#include <memory>
#include <vector>

namespace qm {
namespace {

using namespace bench;

// The company and its service installation, built once by main and shared by all the benchmarks
// here. Changes one benchmark makes to the records are still there for the next.
struct ListFixture
{
    ListFixture()
    {
        RegisterProgramMessages();
        BuildLargeCompany(sys);
        sys.Company().Current_Processing_Date = dateOf(Invoices) + 1;
    }
    TTollisSystem sys;
    // Declared after sys so that it is built on a finished system and destroyed before it. Both
    // members exist before the constructor body fills the company.
    ServiceInstall<TTollisSystem> useSystem{sys};
};

ListFixture* theFixture = nullptr;

void BM_OpenInvoiceList(benchmark::State& state)
{
    for (auto _ : state) {
        auto screen = std::make_unique<TInvoiceListForm>();
        screen->resize(1180, 760);
        screen->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen->RowCount());
        state.counters["rows"] = screen->RowCount();
        // Destroying the form is left out of the timing, so a round covers creating, sizing and
        // showing it and handling the events that follow.
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
}

// An invoice list opened before a timed loop starts, so that the loop times only changes to a
// screen already showing. Unlike in BM_OpenInvoiceList, the form is also registered with the
// system as a child form.
struct OpenList
{
    OpenList()
    {
        theFixture->sys.AddChildForm(screen.get());
        screen->resize(1180, 760);
        screen->show();
        QCoreApplication::processEvents();
    }
    // Runs before the members are destroyed, so the form is taken off the system's list while it
    // still exists.
    ~OpenList() { theFixture->sys.RemoveChildForm(screen.get()); }
    // This initializer runs before the constructor body, which already uses the form.
    std::unique_ptr<TInvoiceListForm> screen = std::make_unique<TInvoiceListForm>();
};

void BM_ChangeInvoiceFilter(benchmark::State& state)
{
    OpenList list;
    int filter = 0;
    for (auto _ : state) {
        // Alternates 3, 0, 3, 0, so each round asks for a different filter from the round before;
        // the figure averages both directions.
        filter = filter == 0 ? 3 : 0;
        list.screen->SetFilterIndex(filter);
        QCoreApplication::processEvents();
    }
}

void BM_ChangeInvoiceSortColumn(benchmark::State& state)
{
    OpenList list;
    int column = 0;
    for (auto _ : state) {
        // Goes 4, 1, 4, 1: the starting 0 only makes the first round choose 4.
        column = column == 4 ? 1 : 4;
        list.screen->SortByColumn(column);
        QCoreApplication::processEvents();
    }
}

// A payment posted to one invoice (paid in full, or the payment taken back)
// moves its row in a grid sorted by Balance.
void BM_PostedInvoiceUpdatesItsRow(benchmark::State& state)
{
    OpenList list;
    list.screen->SortByColumn(5);
    QCoreApplication::processEvents();
    TTollisSystem& sys = theFixture->sys;
    int i = 0;
    for (auto _ : state) {
        // Steps through the list in strides so that successive rounds touch distant invoices: with
        // 100,000 of them, indexes 0, 7919, 15838, and 2947 at the fourteenth round.
        Invoice_Header_Rec* invoice = sys.Invoices().At((i++ * 7919) % sys.Invoices().Count());
        invoice->Balance = invoice->Balance != 0 ? 0 : invoice->Invoice_Total;
        sys.BroadcastMessage(WM_INVOICES_CHANGED, ckChanged, invoice);
        QCoreApplication::processEvents();
    }
    // The row really moved: the grid is still in Balance order.
    const auto* first = static_cast<const Invoice_Header_Rec*>(list.screen->RecordOfRow(0));
    const auto* last = static_cast<const Invoice_Header_Rec*>(list.screen->RecordOfRow(list.screen->RowCount() - 1));
    // Compares just the two ends, after the timing; equal balances pass, and a missing record
    // counts as a failure.
    if (!first || !last || first->Balance > last->Balance) state.SkipWithError("grid out of order");
}

// The least a sort of the list can cost: each invoice read once for its
// amount, date and number, and those sorted.
void BM_RawSortInvoices(benchmark::State& state)
{
    struct Keyed
    {
        qint64 key;
        qint32 date;
        qint32 lrn;
        const void* record;
    };
    const TInvoices& invoices = theFixture->sys.Invoices();
    std::vector<Keyed> keyed;
    for (auto _ : state) {
        // Clearing keeps the capacity, so the reserve below allocates in the first round only.
        keyed.clear();
        keyed.reserve(size_t(invoices.Count()));
        for (const Invoice_Header_Rec* h : invoices)
            keyed.push_back({h->Invoice_Total, h->Date, h->LRN, h});
        std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            // Equal totals fall back to the date, then to LRN: two invoices of 1000 on the same
            // day with LRN 9 and 7 come out as 7, 9.
            return a.key != b.key ? a.key < b.key : (a.date != b.date ? a.date < b.date : a.lrn < b.lrn);
        });
        benchmark::DoNotOptimize(keyed.data());
    }
}

BENCHMARK(BM_RawSortInvoices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenInvoiceList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChangeInvoiceFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeInvoiceSortColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostedInvoiceUpdatesItsRow)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        // The inner block destroys the fixture while the QApplication still exists.
        qm::ListFixture f;
        qm::theFixture = &f;
        qm::bench::RatioReporter reporter({{"BM_OpenInvoiceList", "BM_RawSortInvoices"},
                                           {"BM_ChangeInvoiceFilter", "BM_RawSortInvoices"},
                                           {"BM_ChangeInvoiceSortColumn", "BM_RawSortInvoices"}});
        benchmark::RunSpecifiedBenchmarks(&reporter);
        qm::theFixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
