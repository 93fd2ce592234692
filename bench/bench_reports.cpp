// Building and paginating every report over the large company, and writing
// its CSV and workbook exports. Targets: a report in under 0.5 s, each export
// in under 3 s.
//
// Each report is set beside its raw baseline (BM_Raw): one pass over the
// records the report reads, each written as a line of text, on the same
// thread; the ratios are printed at the end (of the medians, when the run is
// repeated, e.g. --benchmark_repetitions=5).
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
#include "store/tollis_system.h"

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
// One day past the newest document: dateOf in the large company gives at most FirstDay + 2999. The
// dated builders below take this same day, so no document lies after it.
constexpr Date AsAt = FirstDay + 3000;

// Holds one company and the context from which its reports are built. The context keeps a pointer
// to sys and a path inside dir, so a Fixture must stay where it was made for as long as a report
// built from it lives. The context is declared last and so destroyed first.
struct Fixture
{
    // The scale comes on top of the one BuildLargeCompany reads from the environment: with
    // QM_BENCH_SCALE=2 and a scale of 4 here, the company has 80,000 customers.
    explicit Fixture(int scale = 1)
    {
        // Must come first, since the steps below change the company and the receipts that this
        // creates.
        BuildLargeCompany(sys, scale);
        sys.Company().Current_Processing_Date = AsAt;
        sys.Company().GST_Registered = true;
        // Cheques, so the deposit supplement has rows.
        for (Receipt_Header_Rec* receipt : sys.Receipts())
            receipt->Payment_Method = 4;
        // Runs after the records and the processing date are in place. The builder itself writes
        // ledger entries but sets no balance on a customer, and the Customers baseline reads those
        // balances.
        RefreshBalancesAtSessionDate(sys);
        context.system = &sys;
        context.companyName = QStringLiteral("Benchmark Pty Ltd");
        // Ends in a slash, whereas dir.path() has none; BM_Export adds its own when it names a
        // file.
        context.reportsFolder = dir.path() + QStringLiteral("/");
        // A fixed moment, so that the printing time in a report is the same on every run.
        context.printedAt = QDateTime(QDate(2008, 3, 20), QTime(9, 30));
        context.printers = {QStringLiteral("Office Laser")};
        context.defaultPrinter = QStringLiteral("Office Laser");
    }
    QTemporaryDir dir;
    TTollisSystem sys;
    ReportContext context;
};

// Points at the Fixture on main's stack while the benchmarks run and is null before and after, so
// it may be read inside a benchmark but not while one is being registered.
Fixture* theFixture = nullptr;

// The larger companies, made when a scale benchmark first needs them.
Fixture& fixtureAt(int scale)
{
    // Once built, a larger company stays in memory until the process ends, so each BM_Scale after
    // the first reuses it.
    static std::map<int, std::unique_ptr<Fixture>> larger;
    if (scale == 1)
        return *theFixture;
    // The subscript inserts an empty pointer for a scale not seen before. The first call with 2
    // finds it empty and builds the company; the next call with 2 returns the same one.
    auto& slot = larger[scale];
    if (!slot)
        slot = std::make_unique<Fixture>(scale);
    return *slot;
}

using Builder = std::function<std::unique_ptr<TReport>(const ReportContext&)>;

// One maker for each report, under the name that becomes part of its benchmark names and of its
// export files. A report added here also needs a row in baselineOf to get a ratio, and its name
// must be usable as a file name.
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
             // Customer 1 is one of the five with long ledgers, so this report grows with the
             // company as the lists do. The lookup is dereferenced unchecked and relies on the
             // builder having numbered its customers from 1.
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

// The raw baselines: each record a report reads, written once as a line of
// text (its code or date, its number and its amount), nothing laid out.
using Raw = std::function<qsizetype(const TTollisSystem&, QString&)>;

// Appends three whole numbers and a line end, so 146101, 1 and 1 become "146101,1,1". Text that a
// caller appended beforehand runs straight into the first number.
void rawLine(QString& out, qint64 a, qint64 b, qint64 c)
{
    out += QString::number(a);
    out += QLatin1Char(',');
    out += QString::number(b);
    out += QLatin1Char(',');
    out += QString::number(c);
    out += QLatin1Char('\n');
}

// Works for any list whose headers have Date, Reference_No and LRN, which the four kinds of
// document share; their totals go by different field names. Returns the number of records, which
// BM_Raw shows as rows.
template <class List> qsizetype rawDocuments(const List& list, QString& out)
{
    for (const auto* h : list)
        rawLine(out, h->Date, h->Reference_No, h->LRN);
    return list.Count();
}

// Keyed by the kind of record, not by report, because several reports read the same records;
// baselineOf joins the two. Each function appends to the string it is given and returns how many
// records it wrote.
const std::map<std::string, Raw>& raws()
{
    static const std::map<std::string, Raw> all = {
        {"Customers",
         [](const TTollisSystem& sys, QString& out) {
             for (const TCustomer* c : sys.Customers()) {
                 out += c->Rec.Code.text();
                 out += c->Rec.Name.text();
                 out += c->Rec.Address_Mailing1.text();
                 rawLine(out, c->Rec.Current_Balance, c->Rec.Minus_1_Balance, c->Rec.Total_Balance);
             }
             return qsizetype(sys.Customers().Count());
         }},
        {"Ledger",
         [](const TTollisSystem& sys, QString& out) {
             for (const Ledger_Rec* e : sys.Ledger())
                 rawLine(out, e->Date, e->Reference, e->Amount);
             return qsizetype(sys.Ledger().Count());
         }},
        {"OneLedger",
         [](const TTollisSystem& sys, QString& out) {
             const TLedger& ledger = sys.Ledger();
             qsizetype n = 0;
             // The ledger is ordered by customer, so one customer's entries lie together and the
             // loop can stop at the first of another. A negative index is raised to 0, where the
             // customer test then decides. At 1x customer 1 has 3,400 entries: 2,000 invoices,
             // 1,000 receipts, 200 quotes and 200 credit notes.
             for (int i = std::max(FirstLedgerIndex(sys.Ledger(), 1), 0);
                  i < ledger.Count() && ledger.At(i)->Customer == 1; ++i, ++n)
                 rawLine(out, ledger.At(i)->Date, ledger.At(i)->Reference, ledger.At(i)->Amount);
             return n;
         }},
        {"Invoices", [](const TTollisSystem& sys, QString& out) { return rawDocuments(sys.Invoices(), out); }},
        {"Quotes", [](const TTollisSystem& sys, QString& out) { return rawDocuments(sys.Quotes(), out); }},
        {"Receipts", [](const TTollisSystem& sys, QString& out) { return rawDocuments(sys.Receipts(), out); }},
        {"CreditNotes", [](const TTollisSystem& sys, QString& out) { return rawDocuments(sys.CreditNotes(), out); }},
        {"Lines",
         [](const TTollisSystem& sys, QString& out) {
             // Counts the detail lines of invoices and credit notes, not the documents. The lines
             // form a chain that ends in a null Next, so a document without lines adds nothing.
             qsizetype n = 0;
             for (const Invoice_Header_Rec* h : sys.Invoices())
                 for (const Invoice_Detail_Rec* l = h->First_Line.get(); l; l = l->Next.get(), ++n) {
                     out += l->Item_Code.text();
                     rawLine(out, h->Date, l->Quantity, l->Amount);
                 }
             for (const Credit_Note_Header_Rec* h : sys.CreditNotes())
                 for (const Credit_Note_Detail_Rec* l = h->First_Line.get(); l; l = l->Next.get(), ++n) {
                     out += l->Item_Code.text();
                     rawLine(out, h->Date, l->Quantity, l->Amount);
                 }
             return n;
         }},
        {"Items",
         [](const TTollisSystem& sys, QString& out) {
             for (const Item_Rec* i : sys.Items()) {
                 out += i->Code.text();
                 out += QString::fromLatin1(i->Description.toByteArray());
                 rawLine(out, i->LRN, i->Tax_Category, i->Unit_Price);
             }
             return qsizetype(sys.Items().Count());
         }},
        {"Taxes",
         [](const TTollisSystem& sys, QString& out) {
             for (const Tax_Rec* t : sys.TaxCategories()) {
                 out += t->Code.text();
                 out += t->Description.text();
                 // No second number is written for a tax category; the zero keeps the line in the
                 // same three-number form as the others.
                 rawLine(out, t->LRN, 0, t->Rate);
             }
             return qsizetype(sys.TaxCategories().Count());
         }},
        {"Terms",
         [](const TTollisSystem& sys, QString& out) {
             for (const Payment_Terms_Rec* t : sys.PaymentTerms()) {
                 out += t->Code.text();
                 out += t->Description.text();
                 rawLine(out, t->LRN, t->Due_Day, t->Discount_Percent);
             }
             return qsizetype(sys.PaymentTerms().Count());
         }},
    };
    return all;
}

// The raw baseline each report is set beside: the records it reads.
const std::map<std::string, std::string>& baselineOf()
{
    // Each key must be a name in builders() and each value a name in raws(). A pair that matches
    // no timing is passed over without a message by the reporter, so a misspelt name shows only as
    // an absent ratio.
    static const std::map<std::string, std::string> all = {
        {"CustomerList", "Customers"},     {"AgedBalances", "Customers"},    {"DetailedAgedBalances", "Ledger"},
        {"Overdue", "Invoices"},           {"Ledger", "OneLedger"},          {"InvoiceList", "Invoices"},
        {"QuoteList", "Quotes"},           {"ReceiptList", "Receipts"},      {"CreditNoteList", "CreditNotes"},
        {"DepositSupplement", "Receipts"}, {"PriceList", "Items"},           {"ItemDetails", "Items"},
        {"ItemSales", "Lines"},            {"TaxCategories", "Taxes"},       {"PaymentTerms", "Terms"},
        {"ChartBalances", "Lines"},
    };
    return all;
}

// Times one of the raw passes over the company at 1x, the denominator of the ratios.
void BM_Raw(benchmark::State& state, const std::string& name)
{
    // at() throws for an unknown name, which cannot happen while registerAll takes the names from
    // the same map.
    const Raw& raw = raws().at(name);
    QString out;
    qsizetype rows = 0;
    for (auto _ : state) {
        // Clearing makes the string null, so each iteration pays again for growing its buffer, as
        // a single pass would.
        out.clear();
        rows = raw(*theFixture->context.system, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rows"] = double(rows);
}

// Times a report from its construction to its destruction, since the object lives inside the timed
// loop.
void BM_Build(benchmark::State& state, const std::string& name)
{
    const Builder& build = builders().at(name);
    int pages = 0, rows = 0;
    for (auto _ : state) {
        auto report = build(theFixture->context);
        // Asked for within the loop so that pagination is part of the time, whether the
        // constructor or Pages() does the work.
        pages = report->Pages().pageCount();
        rows = report->RowCount();
        benchmark::DoNotOptimize(report.get());
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = rows;
}

// Times the writing alone. Each iteration writes the same report to the same path, so from the
// second on the file already exists; it goes when the fixture's temporary folder is removed.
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
    // The clock counts the calling thread alone, so work handed to another thread would not show.
    // Just the difference of two readings has a meaning: 1 s and 500,000,000 ns read as 1500 ms.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The results are the counters, not the time the library prints for this benchmark: that one also
// holds the warming builds and, when a size is first needed, the making of the larger company.
void BM_Scale(benchmark::State& state, const std::string& name)
{
    const Builder& build = builders().at(name);
    constexpr int Scales[] = {1, 2, 4};
    double ms[3] = {};
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            // Fetched before the clock is read, so that building a company does not count towards
            // a report's time.
            const ReportContext& context = fixtureAt(Scales[i]).context;
            // Every size is measured alike: one build first, so that each
            // timing finds the memory of a report already taken from the
            // system, then the best of two, so that one disturbed run does not
            // make a ratio.
            build(context);
            // The largest double, so that the first run always replaces it.
            double best = std::numeric_limits<double>::max();
            for (int run = 0; run < 2; ++run) {
                const double start = threadCpuMs();
                auto report = build(context);
                benchmark::DoNotOptimize(report.get());
                // Read while the report still exists, so its destruction is left out, and Pages()
                // is not called. The figures are therefore not directly comparable with those of
                // BM_Build.
                best = std::min(best, threadCpuMs() - start);
            }
            ms[i] = best;
        }
    }
    state.counters["ms_1x"] = ms[0];
    state.counters["ms_2x"] = ms[1];
    state.counters["ms_4x"] = ms[2];
    // A cost in proportion to the rows gives about 2. With 100, 205 and 420 ms both ratios come to
    // about 2.05, within the 2.1 allowed. The limit is not checked here; the numbers are just
    // shown.
    state.counters["ratio_2x_1x"] = ms[1] / ms[0];
    state.counters["ratio_4x_2x"] = ms[2] / ms[1];
}

// Must run before RunSpecifiedBenchmarks. The names formed here, such as "BM_Build/QuoteList", are
// the ones main pairs for the ratios; the fixed iteration count adds "/iterations:3" to them,
// which the reporter strips again.
void registerAll()
{
    for (const auto& [name, raw] : raws())
        benchmark::RegisterBenchmark(("BM_Raw/" + name).c_str(), BM_Raw, name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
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
    // In a loop of their own after the others, so that the companies at 2x and 4x are not yet in
    // memory while the builds and exports are timed. One iteration is enough, as BM_Scale repeats
    // its builds itself.
    for (const auto& [name, build] : builders())
        benchmark::RegisterBenchmark(("BM_Scale/" + name).c_str(), BM_Scale, name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    // Has to be set before QApplication is made, which picks the platform then. A value already in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the options it knows, so whatever remains is an error, found before
    // the costly company is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        // Lives in a scope of its own inside the application's life: the company is gone before
        // Shutdown and before the QApplication is destroyed.
        qm::Fixture f;
        qm::theFixture = &f;
        qm::registerAll();
        std::vector<std::pair<std::string, std::string>> ratios;
        // For QuoteList this gives "BM_Build/QuoteList" over "BM_Raw/Quotes". The CSV, workbook
        // and scale benchmarks get no ratio here.
        for (const auto& [report, raw] : qm::baselineOf())
            ratios.emplace_back("BM_Build/" + report, "BM_Raw/" + raw);
        qm::bench::RatioReporter reporter(std::move(ratios));
        // The reporter takes the place of the library's console output: it prints the usual table
        // through its base class and adds the ratios at the end.
        benchmark::RunSpecifiedBenchmarks(&reporter);
        qm::theFixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
