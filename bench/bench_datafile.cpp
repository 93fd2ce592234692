// Opening and saving a large company against reading and writing the same
// bytes with a CRC and nothing else: the read into a buffer kept from one
// round to the next, and the write with the same crash-safe steps as a save
// (a temporary file flushed to the disk, renamed over the file, the folder
// flushed).

#include "large_company.h"
#include "store/company_file.h"
#include "store/file_crc.h"
#include "store/tollis_system.h"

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

void BM_ReadWithCRC(benchmark::State& state)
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

void BM_WriteWithCRC(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString file = f.place.dir.path() + QStringLiteral("/baseline.bin");
    const QString temp = file + QStringLiteral(".tmp");
    CompanyFileSystem fs;
    QByteArray bytes = f.bytes;
    for (auto _ : state) {
        const quint32 crc = CRC32Of(QByteArrayView(bytes).sliced(4));
        for (int i = 0; i < 4; ++i)
            bytes[i] = char(crc >> (8 * i));
        fs.writeSynced(temp, bytes);
        fs.rename(temp, file);
        fs.syncFolder(f.place.dir.path());
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

BENCHMARK(BM_ReadWithCRC)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteWithCRC)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
        qm::bench::RatioReporter reporter({{"BM_Open", "BM_ReadWithCRC"}, {"BM_Save", "BM_WriteWithCRC"}});
        benchmark::RunSpecifiedBenchmarks(&reporter);
        qm::theFixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
