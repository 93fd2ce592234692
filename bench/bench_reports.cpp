// Building and paginating every report over the large company, and writing
// its CSV and workbook exports. Targets: a report in under 0.5 s, each export
// in under 3 s.
//
// BM_Scale builds each report on the company at 1x, 2x and 4x its size and
// prints the times and the ratio of each doubling (ratio_2x_1x, ratio_4x_2x):
// a report's cost must grow with its rows, at most 2.1 times per doubling,
// and stay under 2 s at 4x.

#include "large_company.h"
#include "output/reports/customer_reports.h"
#include "output/reports/document_reports.h"
#include "output/reports/item_reports.h"
#include "output/reports/master_data_reports.h"
#include "output/reports/report.h"
#include "store/balances.h"
#include "store/document_names.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <limits>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qm {
namespace {

using namespace bench;

constexpr Date FirstDay = 146100; // the large company's first document date
constexpr Date AsAt = FirstDay + 3000;

struct Fixture
{
    explicit Fixture(int scale = 1)
    {
        BuildLargeCompany(sys, scale);
        sys.Company().Current_Processing_Date = AsAt;
        sys.Company().GST_Registered = true;
        // Cheques, so the deposit supplement has rows.
        for (Receipt_Header_Rec* receipt : sys.Receipts())
            receipt->Payment_Method = 4;
        RefreshBalancesAtSessionDate(sys);
        context.system = &sys;
        context.companyName = QStringLiteral("Benchmark Pty Ltd");
        context.reportsFolder = dir.path() + QStringLiteral("/");
        context.printedAt = QDateTime(QDate(2008, 3, 20), QTime(9, 30));
        context.printers = {QStringLiteral("Office Laser")};
        context.defaultPrinter = QStringLiteral("Office Laser");
    }
    QTemporaryDir dir;
    TTollisSystem sys;
    ReportContext context;
};

Fixture* theFixture = nullptr;

// The larger companies, made when a scale benchmark first needs them.
Fixture& fixtureAt(int scale)
{
    static std::map<int, std::unique_ptr<Fixture>> larger;
    if (scale == 1)
        return *theFixture;
    auto& slot = larger[scale];
    if (!slot)
        slot = std::make_unique<Fixture>(scale);
    return *slot;
}

using Builder = std::function<std::unique_ptr<TReport>(const ReportContext&)>;

const std::map<std::string, Builder>& builders()
{
    static const std::map<std::string, Builder> all = {
        {"CustomerList", [](const ReportContext& c) { return std::make_unique<TRptDetails>(c, true); }},
        {"AgedBalances", [](const ReportContext& c) { return std::make_unique<TRptAgedBalances>(c, AsAt); }},
        {"DetailedAgedBalances",
         [](const ReportContext& c) { return std::make_unique<TRptDetailedAgedBalances>(c, AsAt); }},
        {"Overdue", [](const ReportContext& c) { return std::make_unique<TRptOverdue>(c, AsAt); }},
        {"Ledger",
         [](const ReportContext& c) {
             return std::make_unique<TRptLedger>(c, *c.system->Customers().FindByLRN(1), 0, 0);
         }},
        {"InvoiceList", [](const ReportContext& c) { return std::make_unique<TRptInvoiceList>(c, 0, dfAll, 0); }},
        {"QuoteList", [](const ReportContext& c) { return std::make_unique<TRptQuoteList>(c, 0, 0); }},
        {"ReceiptList", [](const ReportContext& c) { return std::make_unique<TRptReceiptList>(c, 0, dfAll, 0); }},
        {"CreditNoteList",
         [](const ReportContext& c) { return std::make_unique<TRptCreditNoteList>(c, 0, dfAll, 0); }},
        {"DepositSupplement",
         [](const ReportContext& c) { return std::make_unique<TDepositSupplement>(c, FirstDay, AsAt); }},
        {"PriceList", [](const ReportContext& c) { return std::make_unique<TRptPriceList>(c); }},
        {"ItemDetails", [](const ReportContext& c) { return std::make_unique<TRptItemDetails>(c); }},
        {"ItemSales", [](const ReportContext& c) { return std::make_unique<TRptItemSales>(c, AsAt); }},
        {"TaxCategories", [](const ReportContext& c) { return std::make_unique<TRptTaxCategories>(c); }},
        {"PaymentTerms", [](const ReportContext& c) { return std::make_unique<TRptTerms>(c); }},
        {"ChartBalances", [](const ReportContext& c) { return std::make_unique<TRptChartBalances>(c, AsAt); }},
    };
    return all;
}

void BM_Build(benchmark::State& state, const std::string& name)
{
    const Builder& build = builders().at(name);
    int pages = 0, rows = 0;
    for (auto _ : state) {
        auto report = build(theFixture->context);
        pages = report->Pages().pageCount();
        rows = report->RowCount();
        benchmark::DoNotOptimize(report.get());
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = rows;
}

void BM_Export(benchmark::State& state, const std::string& name, bool workbook)
{
    // Built once, before the timing starts.
    auto report = builders().at(name)(theFixture->context);
    const QString file = theFixture->dir.path() + QStringLiteral("/") + QString::fromStdString(name)
                         + (workbook ? QStringLiteral(".xlsx") : QStringLiteral(".csv"));
    for (auto _ : state) {
        const bool ok = workbook ? report->ExportXls(file) : report->ExportCsv(file);
        if (!ok)
            state.SkipWithError("export failed");
    }
    state.counters["rows"] = report->RowCount();
}

// The processor time of this thread, page faults included: on a shared
// machine the wall clock of a long run mostly measures the other programs.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_Scale(benchmark::State& state, const std::string& name)
{
    const Builder& build = builders().at(name);
    constexpr int Scales[] = {1, 2, 4};
    double ms[3] = {};
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            const ReportContext& context = fixtureAt(Scales[i]).context;
            // Every size is measured alike: one build first, so that each
            // timing finds the memory of a report already taken from the
            // system, then the best of two, so that one disturbed run does not
            // make a ratio.
            build(context);
            double best = std::numeric_limits<double>::max();
            for (int run = 0; run < 2; ++run) {
                const double start = threadCpuMs();
                auto report = build(context);
                benchmark::DoNotOptimize(report.get());
                best = std::min(best, threadCpuMs() - start);
            }
            ms[i] = best;
        }
    }
    state.counters["ms_1x"] = ms[0];
    state.counters["ms_2x"] = ms[1];
    state.counters["ms_4x"] = ms[2];
    state.counters["ratio_2x_1x"] = ms[1] / ms[0];
    state.counters["ratio_4x_2x"] = ms[2] / ms[1];
}

void registerAll()
{
    for (const auto& [name, build] : builders()) {
        benchmark::RegisterBenchmark(("BM_Build/" + name).c_str(), BM_Build, name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("BM_Csv/" + name).c_str(), BM_Export, name, false)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("BM_Xlsx/" + name).c_str(), BM_Export, name, true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    for (const auto& [name, build] : builders())
        benchmark::RegisterBenchmark(("BM_Scale/" + name).c_str(), BM_Scale, name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        qm::Fixture f;
        qm::theFixture = &f;
        qm::registerAll();
        benchmark::RunSpecifiedBenchmarks();
        qm::theFixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
