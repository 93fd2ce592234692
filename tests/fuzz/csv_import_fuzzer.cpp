// Feeds arbitrary bytes to the CSV import as a customer, item or chart file:
// decoding, the line and field reader, the checks, and the commit into a small
// company. Whatever a file holds must end in rows and warnings or a clean
// refusal, never a crash, and a committed company must pass the checks a save
// makes (the commit raises otherwise). A refused import must leave the company
// as it was, byte for byte: the company's files and what the company holds in
// memory are compared with how they stood before, and a difference stops the
// run. The first byte picks the kind of file, the country, and a step of the
// import's save that fails, so that refusals after the changes went in are
// tried too.
#include "core/exception.h"
#include "masterdata/csv_import_commit.h"
#include "masterdata/csv_import_rules.h"
#include "platform/clock.h"
#include "platform/service.h"
#include "store/balances.h"
#include "store/company_file.h"
#include "store/customer.h"
#include "store/token_stream.h"
#include "store/tollis_system.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

// A company saved into memory: the commit's save runs every step of a save
// to the disk, and the files it leaves can be compared byte for byte. One
// step of the save can be made to fail, as a full or failing disk would, so
// that the import is refused after its changes went in.
class MemoryPlace : public qm::CompanyPlace
{
public:
    static QString key() { return QStringLiteral("{FUZZ}"); }
    bool IsListed(const QString& k) override { return k == key(); }
    QByteArray CompanyBlock(const QString&) override { return QByteArray(512, '\0'); }
    QString OpenFirstAvailable() override { return key(); }
    qm::CompanyFileNames FileNames() override
    {
        return {QStringLiteral("/fuzz/QMARK.DB"), QStringLiteral("/fuzz/QMARK.BAK"),
                QStringLiteral("/fuzz/QMARK.$$$"), QStringLiteral("/fuzz/QMARK.DB~")};
    }
};

class MemoryFiles : public qm::CompanyFileSystem
{
public:
    std::map<QString, QByteArray> files;

    // From now on the step-th write, copy, rename, removal or folder flush
    // fails; 0: none does.
    void failAfter(int step)
    {
        failingStep_ = step;
        steps_ = 0;
    }

    bool exists(const QString& path) override { return files.count(path) != 0; }
    void writeSynced(const QString& path, QByteArrayView bytes, const QString&) override
    {
        step();
        files[path] = bytes.toByteArray();
    }
    void duplicate(const QString& from, const QString& to) override
    {
        step();
        files[to] = bytesOf(from);
    }
    bool hardLink(const QString& from, const QString& to) override
    {
        files[to] = bytesOf(from);
        return true;
    }
    void rename(const QString& from, const QString& to) override
    {
        step();
        QByteArray bytes = bytesOf(from);
        files.erase(from);
        files[to] = std::move(bytes);
    }
    void remove(const QString& path) override
    {
        step();
        files.erase(path);
    }
    void syncFolder(const QString&) override { step(); }

private:
    int failingStep_ = 0;
    int steps_ = 0;

    void step()
    {
        if (++steps_ == failingStep_)
            throw qm::Exception(QStringLiteral("No space left on the disk"));
    }
    QByteArray bytesOf(const QString& path) const
    {
        const auto it = files.find(path);
        if (it == files.end())
            throw qm::Exception(QStringLiteral("No file %1").arg(path));
        return it->second;
    }
};

struct FuzzCompany
{
    qm::FixedClock clock{QDate(2024, 3, 1)};
    qm::ServiceInstall<qm::Clock> useClock{clock};
    MemoryPlace place;
    MemoryFiles files;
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
        sys.SetCompanyKey(MemoryPlace::key());
        sys.SetCompanyComplete();
        // The company file an import starts from.
        sys.SaveCompany();
    }
    ~FuzzCompany()
    {
        sys.SetPlace(nullptr);
        sys.SetFileSystem(nullptr);
    }
};

// The company as it stands: its files, and the whole of it written from
// memory.
struct Snapshot
{
    std::map<QString, QByteArray> files;
    QByteArray memory;

    explicit Snapshot(FuzzCompany& company) : files(company.files.files)
    {
        qm::TIOStream whole;
        company.sys.Save(whole);
        memory = whole.Bytes();
    }
};

void requireUnchanged(FuzzCompany& company, const Snapshot& before)
{
    const Snapshot after(company);
    if (after.files != before.files) {
        std::fprintf(stderr, "a refused import changed the company's files\n");
        std::abort();
    }
    if (after.memory != before.memory) {
        std::fprintf(stderr, "a refused import changed the company in memory\n");
        std::abort();
    }
}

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
    // Which step of the import's save fails, if any.
    const int failingStep = (data[0] / 9) % 8;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    FuzzCompany company(country);
    const Snapshot before(company);
    company.files.failAfter(failingStep);
    const QList<qm::CsvImportLine> lines = qm::SplitImportLines(qm::DecodeImportText(bytes));
    const qm::CsvImportPreview preview = qm::ParseImportLines(type, company.sys, lines);
    if (!preview.CanImport()) {
        requireUnchanged(company, before);
        return 0;
    }
    try {
        qm::CommitCsvImport(company.sys, preview);
    } catch (const qm::ESavedWithFault&) {
        // The file holds the import; not a refusal.
    } catch (const qm::Exception&) {
        requireUnchanged(company, before);
    }
    return 0;
}
