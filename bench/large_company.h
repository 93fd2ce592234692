#pragma once

// The large company every benchmark runs against: 10,000 customers, 100,000
// invoices of 5 lines, 50,000 receipts (each paying one invoice), 10,000 credit
// notes and the 160,000 ledger entries of those documents. It passes the
// consistency check, so a save does the whole work of the program's save.

#include "store/company_file.h"
#include "store/tollis_system.h"

#include <QTemporaryDir>

namespace qm::bench {

constexpr int Customers = 10000;
constexpr int Invoices = 100000;
constexpr int LinesPerInvoice = 5;
constexpr int Receipts = 50000;
constexpr int CreditNotes = 10000;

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

// The customer (record number) and date of the n-th document of a kind.
qint32 customerOf(int document);
Date dateOf(int document);

// Fills an empty system object with the large company.
void BuildLargeCompany(TTollisSystem& sys);

} // namespace qm::bench
