#include "csv_import_fixture.h"

#include "masterdata/csv_import_commit.h"
#include "store/balances.h"
#include "store/company_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace qm {
namespace {

using test::d;

QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

TEST(CsvImportCommit, AustralianCustomersAreAddedAndUpdatedAndSaved)
{
    test::ImportCompany co;
    const QByteArray before = co.fileBytes();
    const CsvImportPreview p = co.parse(itCustomers, QString::fromUtf8(test::australianCustomers()));
    CommitCsvImport(co.sys, p);

    // Saved: the file holds what memory holds.
    EXPECT_NE(co.fileBytes(), before);
    TTollisSystem reopened;
    reopened.SetPlace(&co.place);
    reopened.Open(co.place.FileNames().data);
    EXPECT_EQ(reopened.Customers().Count(), 5);

    const Customer_Rec& acme = co.customer("ACME")->Rec;
    EXPECT_EQ(acme.Name.text(), QStringLiteral("Acme Hardware Pty Ltd"));
    EXPECT_EQ(acme.Address_Mailing1.text(), QStringLiteral("PO Box 12"));
    EXPECT_EQ(acme.Address_Mailing2.text(), QStringLiteral("Fremantle, WA 6160"));
    EXPECT_EQ(acme.Contact_First_Name.text(), QStringLiteral("Linh"));
    EXPECT_EQ(acme.Telephone_No.text(), QStringLiteral("08 9335 1200"));
    EXPECT_EQ(acme.Web_Site_Address.text(), QStringLiteral("www.acme.com.au"));
    EXPECT_EQ(acme.ABN_Number.text(), QStringLiteral("51 824 753 556"));
    EXPECT_EQ(acme.Bank_Name.text(), QStringLiteral("Westpac"));
    // A row with a valid date sets the five opening fields together.
    EXPECT_EQ(acme.Opening_Balance_Date, d(5, 3, 2009));
    EXPECT_EQ(acme.Opening_Minus_1_Balance, 125000);
    EXPECT_EQ(acme.Opening_Minus_2_Balance, 30000);
    EXPECT_EQ(acme.Opening_Minus_3_Balance, 0);
    EXPECT_EQ(acme.Opening_Balance, 155000);
    EXPECT_EQ(acme.Total_Balance, 155000); // refreshed at the processing date
    // The customer's ledger shows the opening balance, though the company's
    // ledger holds no entry for it (it counts once, from the record).
    TCustomer* acmeCustomer = co.sys.Customers().FindByCode(QStringLiteral("ACME"));
    acmeCustomer->LoadFrom(co.sys.Ledger());
    ASSERT_EQ(acmeCustomer->LedgerView().Count(), 1);
    const Ledger_Rec* opening = acmeCustomer->LedgerView().Ledger_At(0);
    EXPECT_EQ(opening->Document_Type, ldOpeningBalance);
    EXPECT_EQ(opening->Date, d(5, 3, 2009));
    EXPECT_EQ(opening->Amount, 155000);
    EXPECT_EQ(opening->Running_Balance, 155000);
    for (const Ledger_Rec* e : co.sys.Ledger())
        EXPECT_NE(e->Document_Type, ldOpeningBalance);

    const TCustomer* gull = co.customer("GULL");
    ASSERT_NE(gull, nullptr);
    EXPECT_EQ(gull->Rec.Name.text(), QStringLiteral("Gull's \"Best\" Fish"));
    EXPECT_GT(gull->Rec.LRN, co.cash);
    const TCustomer* xyz = co.customer("XYZ12345");
    ASSERT_NE(xyz, nullptr);
    EXPECT_TRUE(xyz->Rec.Email_Address.isEmpty());
    EXPECT_TRUE(xyz->Rec.ABN_Number.isEmpty());
    EXPECT_EQ(xyz->Rec.Opening_Balance_Date, 0);

    // "CASH SALE" cleans to the cash-sale customer's code, which is left alone.
    const Customer_Rec& cash = co.customer(co.cash).Rec;
    EXPECT_EQ(cash.Code.text(), QStringLiteral("CASHSALE"));
    EXPECT_EQ(cash.Name.text(), QStringLiteral("Cash Sales"));
    EXPECT_EQ(co.sys.Customers().FindByCode(QStringLiteral("CASHSALE"))->Rec.LRN, co.cash);
}

TEST(CsvImportCommit, NewZealandCustomerWithItsOpeningBalance)
{
    test::ImportCompany co(1);
    CommitCsvImport(co.sys, co.parse(itCustomers, QString::fromUtf8(test::newZealandCustomers())));
    const Customer_Rec& kiwi = co.customer("KIWI")->Rec;
    EXPECT_EQ(kiwi.Name.text(), QStringLiteral("Kiwi Kitchens Ltd"));
    EXPECT_EQ(kiwi.Bank_Name.text(), QStringLiteral("ASB"));
    EXPECT_EQ(kiwi.Account_Number.text(), QStringLiteral("12-3456-0123456-00"));
    EXPECT_EQ(kiwi.Opening_Balance_Date, d(5, 3, 2009));
    EXPECT_EQ(kiwi.Opening_Balance, 18500);
    EXPECT_EQ(kiwi.Opening_Minus_3_Balance, 2500);
}

TEST(CsvImportCommit, ReimportingAddressesLeavesBalancesAndGoodDataAlone)
{
    test::ImportCompany co;
    const Customer_Rec before = co.customer(co.acme).Rec;
    ASSERT_EQ(before.Total_Balance, 150000);
    // Addresses only: no name, no e-mail, no date, no amounts; a bad date
    // changes nothing either.
    CommitCsvImport(co.sys,
                    co.parse(itCustomers, QStringLiteral("ACME,,Locked Bag 7,Perth WA 6000\n")
                                              + test::customerLine({{0, "BETA"},
                                                                    {2, "1 Oven Lane"},
                                                                    {22, "31/02/2009"},
                                                                    {23, "50"}})));
    const Customer_Rec& acme = co.customer(co.acme).Rec;
    EXPECT_EQ(acme.Address_Mailing1.text(), QStringLiteral("Locked Bag 7"));
    EXPECT_EQ(acme.Address_Mailing2.text(), QStringLiteral("Perth WA 6000"));
    EXPECT_EQ(acme.Name.text(), QStringLiteral("Acme Hardware"));
    EXPECT_EQ(acme.Email_Address.text(), QStringLiteral("accounts@acme.com.au"));
    EXPECT_EQ(acme.Telephone_No.text(), QStringLiteral("08 9335 1200"));
    EXPECT_EQ(acme.Opening_Balance_Date, before.Opening_Balance_Date);
    EXPECT_EQ(acme.Opening_Balance, before.Opening_Balance);
    EXPECT_EQ(acme.Opening_Minus_1_Balance, before.Opening_Minus_1_Balance);
    EXPECT_EQ(acme.Opening_Minus_2_Balance, before.Opening_Minus_2_Balance);
    EXPECT_EQ(acme.Opening_Minus_3_Balance, before.Opening_Minus_3_Balance);
    EXPECT_EQ(acme.Total_Balance, before.Total_Balance);
    EXPECT_EQ(acme.Minus_3_Balance, before.Minus_3_Balance);
    const Customer_Rec& beta = co.customer(co.beta).Rec;
    EXPECT_EQ(beta.Address_Mailing1.text(), QStringLiteral("1 Oven Lane"));
    EXPECT_EQ(beta.Opening_Balance_Date, 0);
    EXPECT_EQ(beta.Opening_Balance, 0);
}

TEST(CsvImportCommit, AValidDateWithoutAmountsSetsAZeroOpeningBalance)
{
    test::ImportCompany co;
    CommitCsvImport(co.sys, co.parse(itCustomers, test::customerLine({{0, "ACME"}, {22, "1 Jan 2024"}})));
    const Customer_Rec& acme = co.customer(co.acme).Rec;
    EXPECT_EQ(acme.Opening_Balance_Date, d(1, 1, 2024));
    EXPECT_EQ(acme.Opening_Balance, 0);
    EXPECT_EQ(acme.Opening_Minus_1_Balance, 0);
    EXPECT_EQ(acme.Opening_Minus_2_Balance, 0);
    EXPECT_EQ(acme.Opening_Minus_3_Balance, 0);
    EXPECT_EQ(acme.Total_Balance, 0);
}

TEST(CsvImportCommit, ItemUpdatesKeepWhatTheFileLeavesEmpty)
{
    test::ImportCompany co;
    const Item_Rec widget = *co.item("WIDGET");
    CommitCsvImport(co.sys, co.parse(itItems, QStringLiteral("WIDGET,,,,\n"
                                                             "SVC,Service call-out (first hour),,,XX\n"
                                                             "BOLT,,0.45,each,\n"
                                                             "NUT,Nut,0.10,each,F\n")));
    const Item_Rec& w = *co.item("WIDGET");
    EXPECT_EQ(w.Description, widget.Description);
    EXPECT_EQ(w.Unit_Price, widget.Unit_Price);
    EXPECT_EQ(w.Unit_of_Sale, widget.Unit_of_Sale);
    EXPECT_EQ(w.Tax_Category, co.gst);
    EXPECT_TRUE(w.Is_Taxable);
    // A rejected tax code keeps the category too.
    const Item_Rec& svc = *co.item("SVC");
    EXPECT_EQ(svc.Description, QByteArray("Service call-out (first hour)"));
    EXPECT_EQ(svc.Unit_Price, 8800);
    EXPECT_EQ(svc.Tax_Category, co.gst);
    EXPECT_TRUE(svc.Is_Taxable);
    // New items take the fill-ins.
    const Item_Rec& bolt = *co.item("BOLT");
    EXPECT_EQ(bolt.Description, QByteArray("BOLT"));
    EXPECT_EQ(bolt.Unit_Price, 45);
    EXPECT_EQ(bolt.Tax_Category, 0);
    EXPECT_FALSE(bolt.Is_Taxable);
    const Item_Rec& nut = *co.item("NUT");
    EXPECT_EQ(nut.Tax_Category, co.free);
    EXPECT_TRUE(nut.Is_Taxable);
    EXPECT_EQ(nut.Unit_of_Sale.text(), QStringLiteral("each"));
}

TEST(CsvImportCommit, ItemsWithTheirChartCodes)
{
    test::ImportCompany co(0, true);
    CommitCsvImport(co.sys, co.parse(itItems, QStringLiteral("BOLT,Bolt,0.45,each,G,4000\n"
                                                             "WIDGET,,,,,4100\n")));
    EXPECT_EQ(co.item("BOLT")->Account_Code.text(), QStringLiteral("4000"));
    EXPECT_EQ(co.item("WIDGET")->Account_Code.text(), QStringLiteral("4100"));
}

TEST(CsvImportCommit, TheChartIsReplacedWhole)
{
    test::ImportCompany co(0, true);
    CommitCsvImport(co.sys, co.parse(itChart, QStringLiteral("4000,Sales\n1100,Cash at bank\n4-100 / b,\n")));
    const TChart& chart = co.sys.Chart();
    ASSERT_EQ(chart.Count(), 3);
    EXPECT_EQ(chart.Account_At(0)->Account_Code.text(), QStringLiteral("1100"));
    EXPECT_EQ(chart.Account_At(1)->Account_Code.text(), QStringLiteral("4-100 / B"));
    EXPECT_EQ(chart.Account_At(1)->Account_Description.text(), QStringLiteral("4-100 / B"));
    EXPECT_EQ(chart.Account_At(2)->Account_Description.text(), QStringLiteral("Sales"));
    EXPECT_TRUE(chart.Account_At(2)->Posting_Allowed);
    EXPECT_FALSE(chart.Exists(QStringLiteral("1200")));
    TTollisSystem reopened;
    reopened.SetPlace(&co.place);
    reopened.Open(co.place.FileNames().data);
    EXPECT_EQ(reopened.Chart().Count(), 3);
}

// A save that fails leaves the file as it was; the import then puts every
// record back, so the company in memory is as it was too.
TEST(CsvImportCommit, AFailedSaveLeavesTheCompanyByteIdentical)
{
    const struct
    {
        CsvImportType type;
        bool chart;
        const char* file;
    } cases[] = {
        {itCustomers, false, nullptr},
        {itItems, false, "WIDGET,Widget,2.00,each,F\nBOLT,Bolt,0.45,each,G\n"},
        {itChart, true, "4000,Sales\n9999,Suspense\n"},
    };
    for (const auto& c : cases) {
        for (const bool atRename : {false, true}) {
            test::ImportCompany co(0, c.chart);
            const QByteArray file = co.fileBytes();
            const QByteArray memory = co.memoryBytes();
            const Customer_Rec acme = co.customer(co.acme).Rec;
            const QString text = c.file ? QString::fromUtf8(c.file) : QString::fromUtf8(test::australianCustomers());
            const CsvImportPreview p = co.parse(c.type, text);
            (atRename ? co.files.failRename : co.files.failWrite) = true;
            EXPECT_FALSE(failureOf([&] { CommitCsvImport(co.sys, p); }).isEmpty()) << c.type;
            EXPECT_EQ(co.fileBytes(), file) << c.type << atRename;
            EXPECT_EQ(co.memoryBytes(), memory) << c.type << atRename;
            EXPECT_EQ(co.customer(co.acme).Rec.Total_Balance, acme.Total_Balance);
            EXPECT_EQ(co.sys.Customers().Count(), 3);
            EXPECT_EQ(co.sys.Items().Count(), 2);
        }
    }
}

// A failure half-way through putting the rows in (here a second new item
// with a code the first has taken, which no file can give) undoes the rows
// already in.
TEST(CsvImportCommit, AFailureWhileApplyingUndoesTheRowsAlreadyIn)
{
    test::ImportCompany co;
    const QByteArray file = co.fileBytes();
    const QByteArray memory = co.memoryBytes();
    CsvImportPreview p = co.parse(itItems, QStringLiteral("WIDGET,Changed,1.00,each,F\nBOLT,Bolt,0.45,each,G\n"));
    ASSERT_EQ(p.rows.size(), 2);
    p.rows << p.rows.at(1);
    EXPECT_EQ(failureOf([&] { CommitCsvImport(co.sys, p); }), QStringLiteral("Trying to add duplicate key"));
    EXPECT_EQ(co.fileBytes(), file);
    EXPECT_EQ(co.memoryBytes(), memory);
    EXPECT_EQ(co.item("BOLT"), nullptr);
    EXPECT_EQ(co.item("WIDGET")->Unit_Price, 1250);

    // The same for the chart: the old entries come back.
    test::ImportCompany charted(0, true);
    const QByteArray chartMemory = charted.memoryBytes();
    CsvImportPreview c = charted.parse(itChart, QStringLiteral("4000,Sales\n"));
    c.rows << c.rows.at(0);
    EXPECT_FALSE(failureOf([&] { CommitCsvImport(charted.sys, c); }).isEmpty());
    EXPECT_EQ(charted.memoryBytes(), chartMemory);
    EXPECT_EQ(charted.sys.Chart().Count(), 4);
}

// What a file did, line by line: every warning and every line left out as
// "line N: text", and a refused file as "file: text".
QStringList importToldOf(const CsvImportPreview& p)
{
    QList<std::pair<int, QString>> told;
    for (const CsvImportRow& row : p.rows)
        for (const QString& warning : row.warnings)
            told.append({row.line, warning});
    for (const CsvLeftOutLine& left : p.leftOut)
        told.append({left.line, left.reason});
    std::stable_sort(told.begin(), told.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList texts;
    if (!p.refusal.isEmpty())
        texts << QStringLiteral("file: ") + p.refusal;
    for (const auto& [line, text] : told)
        texts << QStringLiteral("line %1: %2").arg(line).arg(text);
    return texts;
}

// A line of a new customer's file with a name, an opening date and the first
// aged amount, quoted as a spreadsheet quotes a cell with a comma.
QString importCustomerLine(const char* code, const char* date, const char* amount)
{
    QString cell = QString::fromUtf8(amount);
    if (cell.contains(QLatin1Char(',')))
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    return test::customerLine({{0, QString::fromUtf8(code)},
                               {1, QStringLiteral("Customer ") + QString::fromUtf8(code)},
                               {22, QString::fromUtf8(date)},
                               {23, cell}});
}

QString importItemLine(const char* code, const char* price)
{
    QString cell = QString::fromUtf8(price);
    if (cell.contains(QLatin1Char(',')))
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    return QString::fromUtf8(code) + QStringLiteral(",Item,") + cell + QStringLiteral(",each,G\n");
}

// Every line of a file is imported exactly as written or told with its own
// line, the field and the reason; an amount is never scaled or its sign
// turned.
TEST(CsvImportCommit, EachLineIsStoredAsWrittenOrToldWithItsLine)
{
    enum What { balance, price, street, name };
    const QString rejected = QStringLiteral("Opening Balance Aged 1 rejected: ");
    const struct
    {
        CsvImportType type;
        QString file;
        const char* code; // the record the import made
        What what;
        const char* stored; // what that record holds afterwards
        int added;          // records added
        QStringList told;
    } cases[] = {
        {itCustomers, importCustomerLine("C", "1/7/2023", "12,50"), "C", balance, "0.00", 1,
         {QStringLiteral("line 1: ") + rejected
          + QStringLiteral("\"12,50\" has a decimal comma; amounts are written with a decimal point")}},
        {itCustomers, importCustomerLine("C", "1/7/2023", "(40.00)"), "C", balance, "-40.00", 1, {}},
        {itCustomers, importCustomerLine("C", "1/7/2023", "1 234,50"), "C", balance, "0.00", 1,
         {QStringLiteral("line 1: ") + rejected + QStringLiteral("\"1 234,50\" has a blank inside the number")}},
        {itCustomers, importCustomerLine("C", "1/7/2023", "$99.95"), "C", balance, "99.95", 1, {}},
        {itCustomers, importCustomerLine("C", "1/7/2023", "$1,234.50"), "C", balance, "1234.50", 1, {}},
        {itCustomers, importCustomerLine("C", "1/7/2023", "($1,000.00)"), "C", balance, "-1000.00", 1, {}},
        {itCustomers, importCustomerLine("C", "1/7/2023", "\u00a312.00"), "C", balance, "12.00", 1, {}},
        {itCustomers, importCustomerLine("C", "1/7/2023", "1,2345"), "C", balance, "0.00", 1,
         {QStringLiteral("line 1: ") + rejected + QStringLiteral("\"1,2345\" has commas that do not separate thousands")}},
        {itCustomers, importCustomerLine("C", "1/7/2023", "12.50 AUD"), "C", balance, "0.00", 1,
         {QStringLiteral("line 1: ") + rejected + QStringLiteral("\"12.50 AUD\" is not an amount")}},
        {itCustomers, importCustomerLine("C", "1/7/2023", "(-40)"), "C", balance, "0.00", 1,
         {QStringLiteral("line 1: ") + rejected + QStringLiteral("\"(-40)\" has both brackets and a sign")}},
        // A balance without its date is not aged anywhere: told, not lost.
        {itCustomers, importCustomerLine("C", "", "250.00"), "C", balance, "0.00", 1,
         {QStringLiteral("line 1: No opening balance date, amounts skipped")}},
        {itCustomers, importCustomerLine("C", "", ""), "C", balance, "0.00", 1, {}},
        {itItems, importItemLine("I", "12,50"), "I", price, "0.00", 1,
         {QStringLiteral("line 1: Price rejected: \"12,50\" has a decimal comma; amounts are written with a "
                         "decimal point")}},
        {itItems, importItemLine("I", "(40.00)"), "I", price, "0.00", 1, {QStringLiteral("line 1: Negative price")}},
        {itItems, importItemLine("I", "$99.95"), "I", price, "99.95", 1, {}},
        {itItems, importItemLine("I", "1,250.00"), "I", price, "1250.00", 1, {}},
        // The line dropped as a duplicate is the one named.
        {itCustomers, QStringLiteral("Code,Name\nDUP,First\nDUP,Second\n"), "DUP", name, "First", 1,
         {QStringLiteral("line 3: Duplicate code of line 2: the line is left out")}},
        {itCustomers, QStringLiteral("CASHSALE,Counter\n"), "CASHSALE", name, "Cash Sales", 0,
         {QStringLiteral("line 1: The cash-sale customer is the program's own: the line is left out")}},
        // A two-line address cell stays in its record; the lines after it
        // keep their numbers.
        {itCustomers,
         QStringLiteral("TOWER,Tower Traders,,,,\"Level 2\r\nTower A\",,\r\nNEXT,Next\r\nTOWER,Again\r\n"), "TOWER",
         street, "Level 2 Tower A", 2,
         {QStringLiteral("line 1: A line break inside a quoted field became a blank"),
          QStringLiteral("line 4: Duplicate code of line 1: the line is left out")}},
        // A file of another separator is refused as a whole.
        {itCustomers, QStringLiteral("Code;Name;Mailing_1\nSEMI;Semicolon Ltd;\"12,50\"\n"), "SEMI", name, "", 0,
         {QStringLiteral("file: The fields of this file are separated by semicolons (;), not by commas.\r\n"
                         "Nothing was read. Save the file with commas between its fields (comma-separated "
                         "values) and open it again.")}},
        {itCustomers, QStringLiteral("Code\nSEMI;Semicolon Ltd\n"), "SEMI", name, "", 0,
         {QStringLiteral("file: The fields of this file are separated by semicolons (;), not by commas.\r\n"
                         "Nothing was read. Save the file with commas between its fields (comma-separated "
                         "values) and open it again.")}},
        {itItems, QStringLiteral("BOLT\tBolt\t1.00\n"), "BOLT", price, "", 0,
         {QStringLiteral("file: The fields of this file are separated by tabs, not by commas.\r\n"
                         "Nothing was read. Save the file with commas between its fields (comma-separated "
                         "values) and open it again.")}},
    };
    for (const auto& c : cases) {
        test::ImportCompany co;
        const int customers = co.sys.Customers().Count();
        const int items = co.sys.Items().Count();
        const CsvImportPreview p = co.parse(c.type, c.file);
        EXPECT_EQ(importToldOf(p), c.told) << c.file.toStdString();
        if (p.CanImport())
            CommitCsvImport(co.sys, p);
        const int added = c.type == itItems ? co.sys.Items().Count() - items : co.sys.Customers().Count() - customers;
        EXPECT_EQ(added, c.added) << c.file.toStdString();
        QString stored;
        if (c.what == price) {
            if (const Item_Rec* item = co.item(c.code))
                stored = ImportAmountText(item->Unit_Price);
        } else if (const TCustomer* customer = co.customer(c.code)) {
            const Customer_Rec& rec = customer->Rec;
            stored = c.what == balance  ? ImportAmountText(rec.Opening_Balance)
                     : c.what == street ? rec.Address_Street1.text()
                                        : rec.Name.text();
        }
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.file.toStdString();
    }
}

// A save that fails once the new file has the company's name keeps the
// import in memory, as the file holds it, and says so; one that fails
// before, or puts the old file back, leaves both as they were.
TEST(CsvImportCommit, ASaveFailingAfterTheFileIsReplacedKeepsTheImport)
{
    const struct
    {
        bool failSync;
        QList<int> failRenames; // 1 the new file, 2 the backup, 3 putting the old file back
        bool saved;
    } cases[] = {
        {true, {}, true},
        {false, {2, 3}, true},
        {false, {2}, false},
    };
    for (const auto& c : cases) {
        test::ImportCompany co;
        const QByteArray file = co.fileBytes();
        const QByteArray memory = co.memoryBytes();
        const CsvImportPreview p = co.parse(itCustomers, QString::fromUtf8(test::australianCustomers()));
        co.files.failSync = c.failSync;
        co.files.failRenames = c.failRenames;
        co.files.renames = 0;
        bool savedWithFault = false;
        QString failure;
        try {
            CommitCsvImport(co.sys, p);
        } catch (const ESavedWithFault& e) {
            savedWithFault = true;
            failure = e.message();
        } catch (const Exception& e) {
            failure = e.message();
        }
        co.files.failSync = false;
        co.files.failRenames.clear();
        EXPECT_EQ(savedWithFault, c.saved) << failure.toStdString();
        EXPECT_FALSE(failure.isEmpty());
        // Memory is what the file holds, whichever way it went.
        EXPECT_EQ(co.memoryBytes(), co.fileBytes()) << c.failSync;
        TTollisSystem reopened;
        reopened.SetPlace(&co.place);
        reopened.Open(co.place.FileNames().data);
        if (c.saved) {
            EXPECT_TRUE(failure.startsWith(co.place.FileNames().data
                                           + QStringLiteral(" was saved, but the disk did not confirm it: ")))
                << failure.toStdString();
            EXPECT_NE(co.customer("GULL"), nullptr);
            EXPECT_NE(reopened.Customers().FindByCode(QStringLiteral("GULL")), nullptr);
            EXPECT_EQ(co.customer(co.acme).Rec.Opening_Balance, 155000);
        } else {
            EXPECT_EQ(co.fileBytes(), file);
            EXPECT_EQ(co.memoryBytes(), memory);
            EXPECT_EQ(co.customer("GULL"), nullptr);
        }
    }
}

} // namespace
} // namespace qm
