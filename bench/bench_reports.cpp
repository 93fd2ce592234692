// Building and paginating every report over the large company, and writing
// its CSV and workbook exports. Targets: a report in under 2 s, each export
// in under 3 s.

#include "large_company.h"
#include "output/customer_reports.h"
#include "output/document_reports.h"
#include "output/item_reports.h"
#include "output/master_data_reports.h"
#include "output/report.h"
#include "store/balances.h"
#include "store/document_names.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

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
    Fixture()
    {
        BuildLargeCompany(sys);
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
