// Opening and saving a large company against reading and writing the same
// bytes with a CRC and nothing else.
//
// The company: 10,000 customers, 100,000 invoices of 5 lines, 50,000 receipts
// (each paying one invoice), 10,000 credit notes and the 160,000 ledger entries
// of those documents. It passes the consistency check, so every save does the
// whole work of the program's save.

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

constexpr int Customers = 10000;
constexpr int Invoices = 100000;
constexpr int LinesPerInvoice = 5;
constexpr int Receipts = 50000;
constexpr int CreditNotes = 10000;
constexpr Date FirstDay = 146100;

class BenchPlace : public CompanyPlace
{
  public:
    bool IsListed(const QString& key) override { return key == QLatin1String("BENCH"); }
    QByteArray CompanyBlock(const QString&) override { return QByteArray(512, '\0'); }
    QString OpenFirstAvailable() override { return QStringLiteral("BENCH"); }
    CompanyFileNames FileNames() override
    {
        const QString base = dir.path() + QStringLiteral("/QMARK");
        return {base + ".DB", base + ".BAK", base + ".$$$", base + ".DB~"};
    }
    QTemporaryDir dir;
};

qint32 customerOf(int document)
{
    return document % Customers + 1;
}
Date dateOf(int document)
{
    return FirstDay + document % 3000;
}

void BuildLargeCompany(TTollisSystem& sys)
{
    sys.Company().Company_Name.assign("Benchmark Pty Ltd");
    for (int c = 1; c <= Customers; ++c) {
        auto customer = std::make_unique<TCustomer>();
        customer->Rec.Code.assign(QByteArray::number(c).rightJustified(6, '0').prepend('C'));
        customer->Rec.Name.assign("Customer " + QByteArray::number(c));
        customer->Rec.Address_Mailing1.assign("1 Long Street");
        sys.Customers().Add(std::move(customer));
    }
    auto tax = NewRecord<Tax_Rec>();
    tax->Code.assign("G");
    tax->Rate = 10000;
    sys.TaxCategories().Add(std::move(tax));
    auto item = NewRecord<Item_Rec>();
    item->Code.assign("WIDGET");
    item->Description = "A widget of the standard kind";
    item->Unit_Price = 1000;
    sys.Items().Add(std::move(item));

    struct Entry
    {
        qint32 customer;
        Date date;
        quint8 type;
        qint32 document;
        Money amount;
    };
    std::vector<Entry> entries;

    for (int i = 1; i <= Invoices; ++i) {
        auto h = NewRecord<Invoice_Header_Rec>();
        h->LRN = i;
        h->Customer = customerOf(i);
        h->Reference_No = i;
        h->Date = dateOf(i);
        h->GST_Inclusive = true;
        h->Total_Sales_Amount = h->Invoice_Total = h->Balance_Payable = 1000 * LinesPerInvoice;
        h->Total_Tax_Amount = 91 * LinesPerInvoice;
        const bool paid = i <= Receipts;
        h->Total_Amount_Received = paid ? h->Invoice_Total : 0;
        h->Balance = h->Invoice_Total - h->Total_Amount_Received;
        for (int l = 1; l <= LinesPerInvoice; ++l) {
            auto line = NewRecord<Invoice_Detail_Rec>();
            line->LRN = l;
            line->Invoice_Header = i;
            line->Sequence_No = l;
            line->Item_ID = 1;
            line->Tax_Group = 1;
            line->Item_Code.assign("WIDGET");
            line->Item_Desc = "A widget of the standard kind";
            line->Quantity = 10000;
            line->Unit_Price = 1000;
            line->Amount = 1000;
            line->Tax_Rate = 10000;
            AddInvoiceLine(*h, std::move(line));
        }
        entries.push_back({h->Customer, h->Date, ldInvoice, i, h->Invoice_Total});
        sys.Invoices().Add(std::move(h));
    }
    for (int r = 1; r <= Receipts; ++r) {
        auto h = NewRecord<Receipt_Header_Rec>();
        h->LRN = r;
        h->Customer = customerOf(r);
        h->Date = dateOf(r);
        h->Reference_No = r;
        h->Cheque_Number.assign("000123");
        h->Total_Amount_Received = 1000 * LinesPerInvoice;
        auto line = NewRecord<Receipt_Detail_Rec>();
        line->Receipt_Header = r;
        line->Invoice = r;
        line->Payment_Amount = h->Total_Amount_Received;
        AddReceiptLine(*h, std::move(line));
        entries.push_back({h->Customer, h->Date, ldReceipt, r, -h->Total_Amount_Received});
        sys.Receipts().Add(std::move(h));
    }
    for (int n = 1; n <= CreditNotes; ++n) {
        auto h = NewRecord<Credit_Note_Header_Rec>();
        h->LRN = n;
        h->Customer = customerOf(n * 7);
        h->Date = dateOf(n * 7);
        h->Reference_No = n;
        h->GST_Inclusive = true;
        h->Total_Credit_Amount = h->Credit_Note_Total = h->Balance = 1000;
        auto line = NewRecord<Credit_Note_Detail_Rec>();
        line->LRN = 1;
        line->Credit_Note_Header = n;
        line->Amount = 1000;
        AddCreditNoteLine(*h, std::move(line));
        entries.push_back({h->Customer, h->Date, ldCreditNote, n, -1000});
        sys.CreditNotes().Add(std::move(h));
    }

    // In ledger order, so that every entry is appended.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.customer != b.customer ? a.customer < b.customer : a.date < b.date;
    });
    for (const Entry& e : entries) {
        auto r = NewRecord<Ledger_Rec>();
        r->Customer = e.customer;
        r->Date = e.date;
        r->Document_Type = e.type;
        r->Document_ID = e.document;
        r->Reference = e.document;
        r->Amount = e.amount;
        sys.Ledger().Add(std::move(r));
    }
    sys.SetCompanyComplete();
}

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
    for (auto _ : state) {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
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
    CompanyFileSystem fs;
    QByteArray bytes = f.bytes;
    for (auto _ : state) {
        const quint32 crc = CRC32Of(QByteArrayView(bytes).sliced(4));
        for (int i = 0; i < 4; ++i)
            bytes[i] = char(crc >> (8 * i));
        fs.writeSynced(file, bytes);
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
        benchmark::RunSpecifiedBenchmarks();
        qm::theFixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
