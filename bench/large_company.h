#pragma once

// The large company every benchmark runs against: 10,000 customers, 100,000
// invoices of 5 lines, 10,000 quotes of 3 lines, 50,000 receipts (each paying
// one invoice), 10,000 credit notes and the 170,000 ledger entries of those
// documents; 1,000 items, 200 accounts, 100 payment terms and 20 tax
// categories besides the first, which the lines name. Five customers hold one
// in ten of the documents between them, so their ledgers grow with the
// company. It passes the consistency check, so a save does the whole work of
// the program's save.
//
// QM_BENCH_SCALE=2 (or 4, ...) in the environment multiplies every count, so
// that each benchmark can show how its cost grows with the company. Every
// benchmark prints its ratios to the raw baselines of the same run (see
// RatioReporter); the growth from one scale to the next is the ratio of the
// figures of two runs.

#include "store/company_file.h"
#include "store/tollis_system.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qm::bench {

// The scale of this run (QM_BENCH_SCALE, 1 when unset or not a whole number
// from 1 to 64) and the counts at that scale.
extern const int Scale;
extern const int Customers;
extern const int Invoices;
constexpr int LinesPerInvoice = 5;
extern const int Receipts;
extern const int CreditNotes;
extern const int Quotes;
constexpr int LinesPerQuote = 3;
extern const int Items;
extern const int Accounts;
extern const int PaymentTerms;
extern const int TaxCategories;

// A company place in a temporary folder, listed under the key "BENCH".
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

// The customer (record number) and date of the n-th document of a kind:
// customers 1 to 5 have the long ledgers.
qint32 customerOf(int document);
Date dateOf(int document);

// Fills an empty system object with the large company; a factor above 1
// makes every count of this run that many times larger (dates stay in the
// same span; customerOf holds at factor 1 only), for a benchmark that
// compares sizes within one run.
void BuildLargeCompany(TTollisSystem& sys, int scale = 1);

// Adds the invoice to the company with its ledger entry, as a post leaves
// them (the invoice numbered and totalled by the caller).
void AddInvoiceWithLedgerEntry(TTollisSystem& sys, std::unique_ptr<Invoice_Header_Rec> invoice);

// Prints the benchmarks as the console does, then each named ratio of two
// benchmarks' mean real times in this run (of their medians when the run is
// repeated), and the scale it ran at. A ratio whose benchmarks did not both
// run is left out.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    // (benchmark, baseline) by benchmark name as printed, without the
    // settings the library adds ("BM_Build/Ledger"), or by the name before
    // its first "/", e.g. "BM_Save".
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> ratios);
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    std::vector<std::pair<std::string, std::string>> ratios_;
    std::map<std::string, double> seconds_;
    std::map<std::string, double> medians_;
};

} // namespace qm::bench
