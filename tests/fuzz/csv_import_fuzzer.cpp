// Feeds arbitrary bytes to the CSV import as a customer, item or chart file:
// decoding, the line and field reader, the checks, and the commit into a small
// company. Whatever a file holds must end in rows and warnings or a clean
// refusal, never a crash, and a committed company must pass the checks a save
// makes (the commit raises otherwise, and leaves the company as it was).
#include "core/exception.h"
#include "masterdata/csv_import_commit.h"
#include "masterdata/csv_import_rules.h"
#include "platform/clock.h"
#include "platform/service.h"
#include "store/balances.h"
#include "store/company_file.h"
#include "store/customer.h"
#include "store/tollis_system.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

// A company that is saved nowhere: the commit's save runs every step but the
// disk.
class NowherePlace : public qm::CompanyPlace
{
public:
    static QString key() { return QStringLiteral("{FUZZ}"); }
    bool IsListed(const QString& k) override { return k == key(); }
    QByteArray CompanyBlock(const QString&) override { return QByteArray(512, '\0'); }
    QString OpenFirstAvailable() override { return key(); }
    qm::CompanyFileNames FileNames() override
    {
        return {QStringLiteral("/nonexistent/QMARK.DB"), QStringLiteral("/nonexistent/QMARK.BAK"),
                QStringLiteral("/nonexistent/QMARK.$$$"), QStringLiteral("/nonexistent/QMARK.DB~")};
    }
};

class NowhereFiles : public qm::CompanyFileSystem
{
public:
    bool exists(const QString&) override { return false; }
    void writeSynced(const QString&, QByteArrayView, const QString&) override {}
    void duplicate(const QString&, const QString&) override {}
    bool hardLink(const QString&, const QString&) override { return true; }
    void rename(const QString&, const QString&) override {}
    void remove(const QString&) override {}
    void syncFolder(const QString&) override {}
};

struct FuzzCompany
{
    qm::FixedClock clock{QDate(2024, 3, 1)};
    qm::ServiceInstall<qm::Clock> useClock{clock};
    NowherePlace place;
    NowhereFiles files;
    qm::TTollisSystem sys;

    explicit FuzzCompany(quint8 country)
    {
        qm::Company_Rec& co = sys.Company();
        co.Company_Name.assign("Harbour Traders");
        co.Country = country;
        co.Current_Processing_Date = qm::DMYToDate(1, 3, 2024);
        auto tax = qm::NewRecord<qm::Tax_Rec>();
        tax->Code.assign("G");
        tax->Description.assign("Goods and services");
        tax->Rate = 10000;
        sys.TaxCategories().Add(std::move(tax));
        auto cash = std::make_unique<qm::TCustomer>();
        cash->Rec.Code.assign("CASHSALE");
        cash->Rec.Name.assign("Cash Sales");
        co.Cash_Sales_Customer_LRN = sys.Customers().Add(std::move(cash));
        auto acme = std::make_unique<qm::TCustomer>();
        acme->Rec.Code.assign("ACME");
        acme->Rec.Name.assign("Acme Hardware");
        sys.Customers().Add(std::move(acme));
        qm::RefreshAllBalances(sys, co.Current_Processing_Date);
        sys.SetPlace(&place);
        sys.SetFileSystem(&files);
        sys.SetCompanyKey(NowherePlace::key());
        sys.SetCompanyComplete();
    }
    ~FuzzCompany()
    {
        sys.SetPlace(nullptr);
        sys.SetFileSystem(nullptr);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto type = qm::CsvImportType(data[0] % 3);
    const quint8 country = quint8((data[0] / 3) % 3);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    FuzzCompany company(country);
    const QList<qm::CsvImportLine> lines = qm::SplitImportLines(qm::DecodeImportText(bytes));
    const qm::CsvImportPreview preview = qm::ParseImportLines(type, company.sys, lines);
    if (!preview.CanImport())
        return 0;
    try {
        qm::CommitCsvImport(company.sys, preview);
    } catch (const qm::Exception&) {
        // A refused commit is a clean outcome; the company is as it was.
    }
    return 0;
}
