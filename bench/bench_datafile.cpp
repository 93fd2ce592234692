// Opening and saving a large company against reading and writing the same
// bytes with a CRC and nothing else, each done as well as it can be: the read
// into a kept buffer with its CRC worked out on as many threads as an open
// reads with, and the write works out its CRC as a save does and takes the same
// crash-safe steps (a temporary file flushed to the disk, renamed over the
// file, the folder flushed). The baselines of before, a read into a kept
// buffer and both CRCs on one thread, are run too and their ratios printed
// once beside the others, for comparison.

#include "large_company.h"
#include "store/company_file.h"
#include "store/file_crc.h"
#include "store/tollis_system.h"
#include "store/token_stream.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace qm {
namespace {

using namespace bench;

// One saved company shared by all benchmarks.
struct Fixture
{
    Fixture()
    {
        sys.SetPlace(&place);
        sys.SetCompanyKey(QStringLiteral("BENCH"));
        BuildLargeCompany(sys);
        sys.SaveCompany();
        bytes = ReadCompanyFile(place.FileNames().data);
    }
    BenchPlace place;
    TTollisSystem sys;
    QByteArray bytes;
};

// Built by main before the benchmarks run and freed after them.
Fixture* theFixture = nullptr;

Fixture& fixture()
{
    return *theFixture;
}

void BM_Open(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString file = f.place.FileNames().data;
    for (auto _ : state) {
        state.PauseTiming();
        auto sys = std::make_unique<TTollisSystem>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(sys->Open(file));
        state.PauseTiming();
        sys.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// The first save after each open: nothing changed since the file was read.
void BM_FirstSaveAfterOpen(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString file = f.place.FileNames().data;
    for (auto _ : state) {
        state.PauseTiming();
        auto sys = std::make_unique<TTollisSystem>(QStringLiteral("BENCH"));
        sys->SetPlace(&f.place);
        (void)sys->Open(file);
        state.ResumeTiming();
        sys->SaveCompany();
        state.PauseTiming();
        const bool copied = sys->LastSaveReport().recordsCopied > sys->LastSaveReport().recordsWritten;
        sys.reset();
        state.ResumeTiming();
        if (!copied) {
            state.SkipWithError("the first save after the open wrote every record afresh");
            break;
        }
    }
    if (ReadCompanyFile(file) != f.bytes) state.SkipWithError("the first save changed the file it read");
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// The file read into a buffer kept from one round to the next (on this
// machine faster than mapping it afresh) and its CRC worked out on the
// threads an open reads with.
void BM_ReadWithCRC(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString file = f.place.FileNames().data;
    // Its pages in place before the first round: a large company takes one
    // round only, which would otherwise time them.
    QByteArray bytes(f.bytes.size(), '\0');
    for (auto _ : state) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly) || in.read(bytes.data(), bytes.size()) != bytes.size()) {
            state.SkipWithError("the company file could not be read");
            break;
        }
        benchmark::DoNotOptimize(CRC32OfInPieces(QByteArrayView(bytes).sliced(4),
                                                 unsigned(TTollisSystem::ThreadsToReadWith())));
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// The baseline of before: a read into a kept buffer, the CRC on one thread.
void BM_ReadWithCRCOneThread(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString file = f.place.FileNames().data;
    QByteArray bytes(f.bytes.size(), Qt::Uninitialized);
    for (auto _ : state) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly) || in.read(bytes.data(), bytes.size()) != bytes.size()) {
            state.SkipWithError("the company file could not be read");
            break;
        }
        benchmark::DoNotOptimize(CRC32Of(QByteArrayView(bytes).sliced(4)));
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_Save(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        f.sys.SaveCompany();
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// Posts one more invoice of five lines with its ledger entry, as the invoice
// screen leaves them: the invoice at the end of its list, the entry among its
// customer's.
void postInvoice(TTollisSystem& sys, int n)
{
    const qint32 lrn = sys.Invoices().LastLRN() + 1;
    auto h = NewRecord<Invoice_Header_Rec>();
    h->LRN = lrn;
    h->Customer = 1 + n % Customers;
    h->Reference_No = lrn;
    h->Date = dateOf(n);
    h->GST_Inclusive = true;
    h->Total_Sales_Amount = h->Invoice_Total = h->Balance_Payable = h->Balance = 0;
    h->Total_Tax_Amount = 91 * LinesPerInvoice;
    for (int l = 1; l <= LinesPerInvoice; ++l) {
        auto line = NewRecord<Invoice_Detail_Rec>();
        line->LRN = l;
        line->Invoice_Header = lrn;
        line->Sequence_No = l;
        line->Item_ID = 1;
        line->Tax_Group = 1;
        line->Item_Code.assign("WIDGET");
        line->Item_Desc = "A widget of the standard kind";
        line->Quantity = 10000 * l;
        line->Unit_Price = 1000;
        line->Amount = 1000 * l;
        line->Tax_Rate = 10000;
        h->Total_Sales_Amount += line->Amount;
        AddInvoiceLine(*h, std::move(line));
    }
    h->Invoice_Total = h->Balance_Payable = h->Balance = h->Total_Sales_Amount;
    AddInvoiceWithLedgerEntry(sys, std::move(h));
}

void BM_SaveAfterPost(benchmark::State& state)
{
    Fixture& f = fixture();
    f.sys.SaveCompany();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        postInvoice(f.sys, ++n);
        state.ResumeTiming();
        f.sys.SaveCompany();
    }
    if (f.sys.LastSaveReport().wholeCheck)
        state.SkipWithError("the save after a post checked the whole company");
    // The copies and the CRC of a company this large are done side by side:
    // the file must still be the company written whole.
    TIOStream whole;
    f.sys.Save(whole);
    if (ReadCompanyFile(f.place.FileNames().data) != whole.Bytes())
        state.SkipWithError("the saved file differs from the company written whole");
    state.counters["written"] = f.sys.LastSaveReport().recordsWritten;
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// The bytes given their CRC, as a save works it out, and written with the
// crash-safe steps of a save; oneThread: the CRC on one thread (the baseline
// of before).
void writeWithCRC(benchmark::State& state, bool oneThread)
{
    Fixture& f = fixture();
    const QString file = f.place.dir.path() + QStringLiteral("/baseline.bin");
    const QString temp = file + QStringLiteral(".tmp");
    CompanyFileSystem fs;
    QByteArray bytes = f.bytes;
    // A buffer of its own before the first round: the save writes into
    // buffers it keeps, and the copy of a large company would otherwise be
    // timed in the first round (at 4x that round is the only one).
    bytes.detach();
    for (auto _ : state) {
        const QByteArrayView crcd = QByteArrayView(bytes).sliced(4);
        const quint32 crc = oneThread ? CRC32Of(crcd) : CRC32OfInPieces(crcd, TTollisSystem::ThreadsToSaveWith);
        for (int i = 0; i < 4; ++i)
            bytes[i] = char(crc >> (8 * i));
        fs.writeSynced(temp, bytes);
        fs.rename(temp, file);
        fs.syncFolder(f.place.dir.path());
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_WriteWithCRC(benchmark::State& state)
{
    writeWithCRC(state, false);
}

void BM_WriteWithCRCOneThread(benchmark::State& state)
{
    writeWithCRC(state, true);
}

BENCHMARK(BM_ReadWithCRC)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadWithCRCOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteWithCRC)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteWithCRCOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FirstSaveAfterOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveAfterPost)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        qm::Fixture f;
        qm::theFixture = &f;
        qm::bench::RatioReporter reporter({{"BM_Open", "BM_ReadWithCRC"},
                                           {"BM_Save", "BM_WriteWithCRC"},
                                           {"BM_FirstSaveAfterOpen", "BM_WriteWithCRC"},
                                           {"BM_SaveAfterPost", "BM_WriteWithCRC"},
                                           {"BM_Open", "BM_ReadWithCRCOneThread"},
                                           {"BM_Save", "BM_WriteWithCRCOneThread"},
                                           {"BM_FirstSaveAfterOpen", "BM_WriteWithCRCOneThread"},
                                           {"BM_SaveAfterPost", "BM_WriteWithCRCOneThread"}});
        benchmark::RunSpecifiedBenchmarks(&reporter);
        qm::theFixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
