#pragma once

// A small company for the import tests, saved once to a data file of its own
// in a temporary folder, so a test can compare both the file and the records
// in memory before and after an import. And the import files the tests read:
// small, as a spreadsheet or a person would write them.

#include "common/test_support.h"
#include "core/exception.h"
#include "masterdata/csv_import_rules.h"
#include "platform/clock.h"
#include "platform/service.h"
#include "store/balances.h"
#include "store/company_file.h"
#include "store/token_stream.h"
#include "store/tollis_system.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>
#include <utility>

namespace qm::test {

// A folder of its own, always listed.
class ImportPlace : public CompanyPlace
{
public:
    QTemporaryDir dir;

    static QString key() { return QStringLiteral("{IMPORT-TEST}"); }
    bool IsListed(const QString& k) override { return k == key(); }
    QByteArray CompanyBlock(const QString&) override { return QByteArray(512, '\x11'); }
    QString OpenFirstAvailable() override { return key(); }
    CompanyFileNames FileNames() override
    {
        const QString base = dir.path() + QStringLiteral("/QMARK");
        return {base + QStringLiteral(".DB"), base + QStringLiteral(".BAK"), base + QStringLiteral(".$$$"),
                base + QStringLiteral(".DB~")};
    }
};

// The file system of the saves, failing at the step a test names.
class ImportFailingFiles : public CompanyFileSystem
{
public:
    bool failWrite = false;
    bool failRename = false;
    bool failSync = false;
    // The renames, counted from 1, that fail; renames counts them.
    QList<int> failRenames;
    int renames = 0;

    void writeSynced(const QString& path, QByteArrayView bytes, const QString& like) override
    {
        if (failWrite)
            throw Exception(QStringLiteral("No space left on device"));
        CompanyFileSystem::writeSynced(path, bytes, like);
    }
    void rename(const QString& from, const QString& to) override
    {
        ++renames;
        if (failRename || failRenames.contains(renames))
            throw Exception(QStringLiteral("Cannot rename %1 to %2, Permission denied").arg(from, to));
        CompanyFileSystem::rename(from, to);
    }
    void syncFolder(const QString& folder) override
    {
        if (failSync)
            throw Exception(QStringLiteral("Cannot write %1: Input/output error").arg(folder));
        CompanyFileSystem::syncFolder(folder);
    }
};

// Harbour Traders: three tax categories, two customers and the cash-sale
// customer, two items; with the chart of accounts when asked.
class ImportCompany
{
public:
    FixedClock clock{QDate(2024, 3, 1)};
    ServiceInstall<Clock> useClock{clock};
    ImportPlace place;
    ImportFailingFiles files;
    TTollisSystem sys;
    qint32 gst = 0;
    qint32 free = 0;
    qint32 acme = 0;
    qint32 beta = 0;
    qint32 cash = 0;

    explicit ImportCompany(quint8 country = 0, bool chart = false)
    {
        Company_Rec& co = sys.Company();
        co.Company_Name.assign("Harbour Traders");
        co.Country = country;
        co.Current_Processing_Date = d(1, 3, 2024);
        co.Use_Chart_of_Accounts = chart;
        gst = addTax("G", "Goods and services", 10000, chart ? "2200" : "");
        free = addTax("F", "GST free", 0, "");
        addTax("E", "Exempt", 0, "");

        acme = addCustomer("ACME", "Acme Hardware");
        TCustomer& a = customer(acme);
        a.Rec.Address_Mailing1.assign("PO Box 12");
        a.Rec.Address_Mailing2.assign("Fremantle WA 6160");
        a.Rec.Telephone_No.assign("08 9335 1200");
        a.Rec.Email_Address.assign("accounts@acme.com.au");
        a.Rec.Opening_Balance_Date = d(1, 7, 2023);
        a.Rec.Opening_Balance = 150000;
        a.Rec.Opening_Minus_1_Balance = 50000;
        a.Rec.Opening_Minus_2_Balance = 40000;
        a.Rec.Opening_Minus_3_Balance = 30000;
        beta = addCustomer("BETA", "Beta Bakery");
        cash = addCustomer("CASHSALE", "Cash Sales");
        co.Cash_Sales_Customer_LRN = cash;

        addItem("WIDGET", "Widget, galvanised", 1250, "each", gst, chart ? "4000" : "");
        addItem("SVC", "Service call-out", 8800, "hour", gst, chart ? "4100" : "");
        if (chart) {
            addAccount("1200", "Trade debtors");
            addAccount("2200", "GST collected");
            addAccount("4000", "Sales - goods");
            addAccount("4100", "Sales - service");
        }
        RefreshAllBalances(sys, co.Current_Processing_Date);

        sys.SetPlace(&place);
        sys.SetFileSystem(&files);
        sys.SetCompanyKey(ImportPlace::key());
        sys.SetCompanyComplete();
        sys.SaveCompany();
    }
    ~ImportCompany()
    {
        sys.SetPlace(nullptr);
        sys.SetFileSystem(nullptr);
    }

    qint32 addTax(const char* code, const char* description, Money rate, const char* account)
    {
        auto t = NewRecord<Tax_Rec>();
        t->Code.assign(code);
        t->Description.assign(description);
        t->Rate = rate;
        t->Account_Code.assign(account);
        return sys.TaxCategories().Add(std::move(t));
    }
    qint32 addCustomer(const char* code, const char* name)
    {
        auto c = std::make_unique<TCustomer>();
        c->Rec.Code.assign(code);
        c->Rec.Name.assign(name);
        return sys.Customers().Add(std::move(c));
    }
    void addItem(const char* code, const char* description, Money price, const char* unit, qint32 tax,
                 const char* account)
    {
        auto i = New_Item_Rec();
        i->Code.assign(code);
        i->Description = description;
        i->Unit_Price = price;
        i->Unit_of_Sale.assign(unit);
        i->Tax_Category = tax;
        i->Is_Taxable = true;
        i->Account_Code.assign(account);
        sys.Items().Add(std::move(i));
    }
    void addAccount(const char* code, const char* description)
    {
        auto a = New_Account_Rec();
        a->Account_Code.assign(code);
        a->Account_Description.assign(description);
        a->Posting_Allowed = true;
        sys.Chart().Insert(std::move(a));
    }

    TCustomer& customer(qint32 lrn) { return *sys.Customers().FindByLRN(lrn); }
    TCustomer* customer(const char* code) { return sys.Customers().FindByCode(QLatin1String(code)); }
    Item_Rec* item(const char* code) { return sys.Items().FindByCode(QLatin1String(code)); }

    // The data file as it is on the disk.
    QByteArray fileBytes() { return readAll(place.FileNames().data); }
    // Every record in memory, as a save would write it.
    QByteArray memoryBytes()
    {
        TIOStream stream;
        sys.Save(stream);
        return stream.Bytes();
    }

    CsvImportPreview parse(CsvImportType type, const QString& text)
    {
        return ParseImportLines(type, sys, SplitImportLines(text));
    }

    // Writes an import file into the company's folder.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(place.dir.path()).filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }
};

// One line of an Australian customer file with the given fields filled
// (0 code, 1 name, 19 bank, 22 opening date, 23 to 26 the amounts).
inline QString customerLine(std::initializer_list<std::pair<int, QString>> cells, int columns = 27)
{
    QStringList fields(columns);
    for (const auto& [column, text] : cells)
        fields[column] = text;
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// The import files. A customer file as an Australian spreadsheet saves it:
// a header, quotes round texts with commas, a doubled quote, an e-mail
// address in capitals, amounts with a currency sign.
inline const char* australianCustomers()
{
    return "Code,Name,Mailing_1,Mailing_2,Mailing_3,Street_1,Street_2,Street_3,Address_4,Address_5,Surname,"
           "First_name,Salutation,Phone,Fax,Mobile,Email,Website,ABN,Bank,Branch,Account,Opening_date,"
           "Opening_Balance_Aged_1,Aged_2,Aged_3,Aged_4\r\n"
           "acme,Acme Hardware Pty Ltd,PO Box 12,\"Fremantle, WA 6160\",,,,,,,Nguyen,Linh,Dear Linh,08 9335 1200,,"
           "0412 555 010,ACCOUNTS@ACME.COM.AU,http://www.acme.com.au,51 824 753 556,Westpac,Fremantle,"
           "123-456 7890,5 Mar 2009,\"$1,250.00\",300,0,0\r\n"
           "GULL,\"Gull's \"\"Best\"\" Fish\",12 Wharf St,,,,,,,,,,,,,,,,,,,,,,,,\r\n"
           "xy/z*1234567,Xyz Holdings,,,,,,,,,,,,,,,bad@address,,12 345 678 901,,,,31/13/2009,100,,,\r\n"
           "CASH SALE,Counter sales,,,,,,,,,,,,,,,,,,,,,,,,,\r\n"
           "GULL,Gull again,,,,,,,,,,,,,,,,,,,,,,,,,\r\n";
}

// The same columns without the ABN, as a New Zealand company exports them.
inline const char* newZealandCustomers()
{
    return "KIWI,Kiwi Kitchens Ltd,PO Box 88,Nelson 7040,,,,,,,,,,03 548 1234,,,orders@kiwi.co.nz,kiwi.co.nz,"
           "ASB,Nelson,12-3456-0123456-00,05/03/09,100.00,50.00,25.00,10.00\r\n";
}

} // namespace qm::test
