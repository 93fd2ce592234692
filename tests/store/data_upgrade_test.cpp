/*
 * Builds one small company, writes it as a data file of a chosen old version and checks what comes
 * out when it is brought up to date. buildOldCompany fills the records, placeOldFile turns them
 * into bytes on disk and refreshes the company list, and expectConverted compares the result with
 * what each version needs. The same expectations serve two routes: opening a company with
 * LoadCompany, and rewriting its file with ConvertOldCompanyFile. Other tests call
 * UpgradeCompanyData directly on records in memory, for the latest date and for the customer
 * folders.
 */
#include "store/company_open_fixture.h"
#include "common/test_support.h"

#include "store/country_defaults.h"
#include "store/data_upgrade.h"
#include "store/failing_file_system.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

using qm::test::d;

// Goes into the old files as their GUID. The tests open the company by the GUID found in the list
// entry, so a file that was not listed cannot be opened by accident.
const QString OldGuid = QStringLiteral("{ABCDEF01-2345-6789-ABCD-EF0123456789}");

// One company with a record for every conversion, as valid as a save needs.
void buildOldCompany(TTollisSystem& c)
{
    Company_Rec& co = c.Company();
    co.Company_Name.setText(QStringLiteral("Old Co"));
    co.Country = CountryAustralia;
    co.LetterHead_Height = 3000; // the company's postcode in old files
    co.Address_Mail_2.setText(QStringLiteral("1 Main St"));
    co.Address_Mail_3.setText(QStringLiteral("Sydney"));
    co.GST_Registered = true;
    co.Latest_Date = d(1, 1, 2020);

    // The three-word contact name shows that the split for version 1 is made at the last space.
    // The second address line stays empty and Spare1 holds the customer's postcode, so files
    // before version 6 must both close the gap and add 2000 as a line.
    auto customer = std::make_unique<TCustomer>();
    customer->Rec.Code.setText(QStringLiteral("ABC"));
    customer->Rec.Name.setText(QStringLiteral("Abc Ltd"));
    customer->Rec.Contact_First_Name.setText(QStringLiteral("Jo Ann Bloggs"));
    customer->Rec.Address_Mailing1.setText(QStringLiteral("Street"));
    customer->Rec.Address_Mailing3.setText(QStringLiteral("Town"));
    customer->Rec.Spare1 = 2000;
    c.Customers().Add(std::move(customer));

    // The first tax category, which the document lines name as Tax_Group 1. A rate of 10000 stands
    // for 10%: the invoice has 900 tax on sales of 9000. Files before version 10 get their line
    // tax rates from here.
    auto tax = New_Tax_Rec();
    tax->Code.setText(QStringLiteral("G"));
    tax->Rate = 10000;
    c.TaxCategories().Add(std::move(tax));

    auto invoice = New_Invoice_Header_Rec();
    invoice->Customer = 1;
    invoice->Reference_No = 1;
    invoice->Date = d(10, 1, 2024);
    // The totals must agree with each other, with the line below and with the ledger entry: 9000
    // sales plus 900 tax gives 9900, and nothing is paid off the balance.
    invoice->Total_Sales_Amount = 9000;
    invoice->Total_Tax_Amount = 900;
    invoice->Invoice_Total = 9900;
    invoice->Balance_Payable = 9900;
    invoice->Balance = 9900;
    auto line = New_Invoice_Detail_Rec();
    line->Tax_Group = 1;
    // A quantity of 1000 is one unit in thousandths, so one unit at 9000 gives the amount of 9000.
    // The price already has the 10% discount taken off, which is why files before version 3 must
    // come out with 10000.
    line->Quantity = 1000;
    line->Unit_Price = 9000;
    line->Line_Discount = 10000;
    line->Amount = 9000;
    AddInvoiceLine(*invoice, std::move(line));
    c.Invoices().Add(std::move(invoice));

    auto receipt = New_Receipt_Header_Rec();
    receipt->Customer = 1;
    receipt->Reference_No = 1;
    receipt->Date = d(20, 1, 2024);
    // Of the 2000 received, 1100 goes to invoice 1, which leaves the 900 stored as unallocated.
    // The negative line of 500 is not part of that figure, and the conversion for files before
    // version 8 has to bring it in.
    receipt->Total_Amount_Received = 2000;
    receipt->Total_Unallocated = 900;
    for (auto [paid, document] : {std::pair<Money, qint32>{1100, 1}, {-500, 5}}) {
        auto r = New_Receipt_Detail_Rec();
        r->Invoice = document;
        r->Payment_Amount = paid;
        AddReceiptLine(*receipt, std::move(r));
    }
    c.Receipts().Add(std::move(receipt));

    auto quote = New_Quote_Header_Rec();
    quote->Customer = 1;
    quote->Date = d(10, 1, 2024);
    quote->Total_Sales_Amount = 1000;
    quote->Total_Tax_Amount = 100;
    quote->Quote_Total = 1100;
    auto q = New_Quote_Detail_Rec();
    q->Tax_Group = 1;
    // Two units in thousandths at 500 each give the line amount of 1000.
    q->Quantity = 2000;
    q->Unit_Price = 500;
    q->Amount = 1000;
    AddQuoteLine(*quote, std::move(q));
    c.Quotes().Add(std::move(quote));

    // The latest document: its date is the company's latest date for files
    // older than version 5. Its line has the discounted price, quantity in
    // thousandths and no tax rate of the old files.
    auto credit = New_Credit_Note_Header_Rec();
    credit->Customer = 1;
    credit->Reference_No = 1;
    credit->Date = d(25, 1, 2024);
    credit->Total_Credit_Amount = 900;
    credit->Total_Tax_Amount = 90;
    credit->Credit_Note_Total = 990;
    credit->Balance = 990;
    auto cl = New_Credit_Note_Detail_Rec();
    cl->Tax_Group = 1;
    // Half a unit at 1800 gives 900. With the 10% discount put back the price becomes 2000.
    cl->Quantity = 500;
    cl->Unit_Price = 1800;
    cl->Line_Discount = 10000;
    cl->Amount = 900;
    AddCreditNoteLine(*credit, std::move(cl));
    c.CreditNotes().Add(std::move(credit));

    // Each document is the first in its own list, so Document_ID is 1 in all three entries. The
    // invoice raises what the customer owes, the receipt and the credit note lower it, and the
    // amounts have to match the documents for the company to pass its consistency check.
    for (auto [type, date, amount] : {std::tuple<quint8, Date, Money>{ldInvoice, d(10, 1, 2024), 9900},
                                      {ldReceipt, d(20, 1, 2024), -2000},
                                      {ldCreditNote, d(25, 1, 2024), -990}}) {
        auto e = New_Ledger_Rec();
        e->Customer = 1;
        e->Date = date;
        e->Document_Type = type;
        e->Document_ID = 1;
        e->Reference = 1;
        e->Amount = amount;
        c.Ledger().Add(std::move(e));
    }
}

// Writes the fixture of a version as the only company of the data root, with
// a customer documents folder named by the code.
QByteArray placeOldFile(OpenFixture& f, qint32 version)
{
    TTollisSystem builder;
    buildOldCompany(builder);
    // Runs before the bytes are made, so the file holds a validated company. The test that needs
    // an inconsistent one makes its file without this helper.
    builder.Validate();
    const QByteArray bytes = DataFileOfVersion(builder, version, OldGuid);
    QDir().mkpath(f.root() + QStringLiteral("0001/Documents/ABC"));
    WriteAll(f.dataFile(QStringLiteral("0001")), bytes);
    // The list has to be read again after the file is written, as the tests take their entry from
    // it. The bytes are returned so that a test can compare the file with them later.
    f.list().Refresh();
    return bytes;
}

// Exactly the conversions the version calls for, and no others.
void expectConverted(const TTollisSystem& s, qint32 version, const QString& root)
{
    // Puts the file version in each failure message, since the callers run this in a loop over
    // versions.
    SCOPED_TRACE(version);
    const Company_Rec& co = s.Company();
    const Customer_Rec& cu = s.Customers().Customer_At(0)->Rec;
    const Invoice_Header_Rec& inv = *s.Invoices().Invoice_Header_At(0);
    const Quote_Header_Rec& quote = *s.Quotes().At(0);
    const Receipt_Header_Rec& rec = *s.Receipts().At(0);
    const Credit_Note_Header_Rec& credit = *s.CreditNotes().Credit_Note_Header_At(0);

    EXPECT_EQ(cu.Contact_First_Name.text(), version < 2 ? "Jo Ann" : "Jo Ann Bloggs");
    EXPECT_EQ(cu.Contact_Surname.text(), version < 2 ? "Bloggs" : "");
    // Undoes a 10% discount: 9000 / 0.9 is 10000, and 1800 / 0.9 is 2000 for the credit note.
    EXPECT_EQ(inv.First_Line->Unit_Price, version < 3 ? 10000 : 9000);
    EXPECT_EQ(credit.First_Line->Unit_Price, version < 3 ? 2000 : 1800);
    // d takes day, month, year. The credit note of 25 January 2024 is later than the invoice, the
    // receipt and the test clock; from version 5 on the stored date stays, although the documents
    // are later.
    EXPECT_EQ(co.Latest_Date, version < 5 ? d(25, 1, 2024) : d(1, 1, 2020));

    const QStringList companyLines = {co.Address_Mail_1.text(), co.Address_Mail_2.text(),
                                      co.Address_Mail_3.text(), co.Address_L4.text()};
    const QStringList customerLines = {cu.Address_Mailing1.text(), cu.Address_Mailing2.text(),
                                       cu.Address_Mailing3.text(), cu.Address_Common4.text()};
    // Before version 6 the filled lines move up and the postcode follows them, taken from
    // LetterHead_Height for the company and from Spare1 for the customer. Later files keep their
    // lines and gaps as written.
    if (version < 6) {
        EXPECT_EQ(companyLines, (QStringList{"1 Main St", "Sydney", "3000", ""}));
        EXPECT_EQ(customerLines, (QStringList{"Street", "Town", "2000", ""}));
    } else {
        EXPECT_EQ(companyLines, (QStringList{"", "1 Main St", "Sydney", ""}));
        EXPECT_EQ(customerLines, (QStringList{"Street", "", "Town", ""}));
    }

    const QString documents = root + QStringLiteral("0001/Documents/");
    // The folder named by the customer code gets a name made of C and the customer's record number
    // in eight digits. ABC is customer 1, so its folder becomes C00000001, and the old name must
    // be gone.
    EXPECT_EQ(QFileInfo(documents + QStringLiteral("C00000001")).isDir(), version < 7);
    EXPECT_EQ(QFileInfo(documents + QStringLiteral("ABC")).isDir(), version >= 7);
    // Quantities change from thousandths to ten-thousandths, so one unit goes from 1000 to 10000.
    EXPECT_EQ(inv.First_Line->Quantity, version < 7 ? 10000 : 1000);
    EXPECT_EQ(quote.First_Line->Quantity, version < 7 ? 20000 : 2000);
    EXPECT_EQ(credit.First_Line->Quantity, version < 7 ? 5000 : 500);

    // The field held the postcode 3000, which is no height, so old files get 25 in its place. From
    // version 8 on the value is left alone.
    EXPECT_EQ(co.LetterHead_Height, version < 8 ? 25 : 3000);
    // The new total is the sum of the two parts: 400 + 1400 = 1800. The balance of 1400 equals the
    // 2000 received less the two lines, 1100 and -500. Later files keep 900 and have zero in both
    // parts.
    EXPECT_EQ(rec.Unallocated_Receipted, version < 8 ? 400 : 0);
    EXPECT_EQ(rec.Unallocated_Balance, version < 8 ? 1400 : 0);
    EXPECT_EQ(rec.Total_Unallocated, version < 8 ? 1800 : 900);

    EXPECT_EQ(inv.First_Line->Tax_Rate, version < 10 ? 10000 : 0);
    EXPECT_EQ(quote.First_Line->Tax_Rate, version < 10 ? 10000 : 0);
    EXPECT_EQ(credit.First_Line->Tax_Rate, version < 10 ? 10000 : 0);
    // The builder sets this flag on the company but not on the documents. Version 16 is the last
    // whose documents come out with it set; from 17 on it stays false as written.
    EXPECT_EQ(inv.GST_Registered, version <= 16);
    EXPECT_EQ(quote.GST_Registered, version <= 16);
    EXPECT_EQ(credit.GST_Registered, version <= 16);
}

} // namespace

TEST(DataUpgrade, EachVersionOpensWithExactlyItsConversions)
{
    for (qint32 version = 1; version <= CurrentDataVersion; ++version) {
        OpenFixture f;
        // The clock must stand before the credit note of 25 January. With a later today, files
        // before version 5 would get today as their latest date and the expected value would not
        // hold.
        f.clock.set(QDateTime(QDate(2024, 1, 5), QTime(9, 0)));
        placeOldFile(f, version);
        ASSERT_EQ(f.list().List().size(), 1u);
        EXPECT_TRUE(LoadCompany(f.system, f.list().List()[0]->GUID, QString()));
        expectConverted(f.system, version, f.root());
        EXPECT_TRUE(f.host.events.filter(QStringLiteral("error")).isEmpty());
    }
}

// Files before version 5 get as latest date the latest of today and the dates
// of the invoices, credit notes and receipts; each list counts its first
// document, and after that only numbered ones.
TEST(DataUpgrade, LatestDateOfOldFiles)
{
    struct Doc
    {
        char list; // invoice, credit note, receipt
        qint32 number;
        Date date;
    };
    struct Case
    {
        const char* what;
        std::vector<Doc> docs;
        Date expected;
    };
    const Date today = d(1, 1, 2024);
    // A number of 0 marks a draft. In the last case the first receipt counts with 3 January, the
    // unnumbered one of 9 January is passed over, and receipt 2 gives 4 January.
    const Case cases[] = {
        {"no documents", {}, today},
        {"an invoice", {{'i', 1, d(5, 1, 2024)}}, d(5, 1, 2024)},
        {"a credit note", {{'i', 1, d(5, 1, 2024)}, {'c', 1, d(6, 1, 2024)}}, d(6, 1, 2024)},
        {"a receipt", {{'i', 1, d(5, 1, 2024)}, {'c', 1, d(6, 1, 2024)}, {'r', 1, d(7, 1, 2024)}}, d(7, 1, 2024)},
        {"today is later", {{'i', 1, d(5, 12, 2023)}, {'r', 1, d(6, 12, 2023)}}, today},
        {"a later draft after the first", {{'i', 1, d(5, 1, 2024)}, {'i', 0, d(9, 1, 2024)}}, d(5, 1, 2024)},
        {"a first draft counts", {{'c', 0, d(9, 1, 2024)}, {'c', 1, d(3, 1, 2024)}}, d(9, 1, 2024)},
        {"a later receipt without a number",
         {{'r', 1, d(3, 1, 2024)}, {'r', 0, d(9, 1, 2024)}, {'r', 2, d(4, 1, 2024)}},
         d(4, 1, 2024)},
    };
    for (const Case& c : cases) {
        TTollisSystem s;
        // Later than every date in the cases, so a conversion that kept the stored date or took it
        // into the comparison would fail each of them.
        s.Company().Latest_Date = d(1, 1, 2030);
        for (const Doc& doc : c.docs) {
            if (doc.list == 'i') {
                auto h = New_Invoice_Header_Rec();
                h->Reference_No = doc.number;
                h->Date = doc.date;
                s.Invoices().Add(std::move(h));
            } else if (doc.list == 'c') {
                auto h = New_Credit_Note_Header_Rec();
                h->Reference_No = doc.number;
                h->Date = doc.date;
                s.CreditNotes().Add(std::move(h));
            } else {
                auto h = New_Receipt_Header_Rec();
                h->Reference_No = doc.number;
                h->Date = doc.date;
                s.Receipts().Add(std::move(h));
            }
        }
        (void)UpgradeCompanyData(s, 4, QString(), today);
        EXPECT_EQ(s.Company().Latest_Date, c.expected) << c.what;
    }
}

TEST(DataUpgrade, TheRescanConvertsOldFilesTheSameWayAndKeepsTheOriginal)
{
    for (qint32 version = 1; version <= 10; ++version) {
        OpenFixture f;
        f.clock.set(QDateTime(QDate(2024, 1, 5), QTime(9, 0)));
        const QByteArray original = placeOldFile(f, version);
        // An earlier QMARK.OLD is already in the folder. The conversion must not stop at it, and
        // has to replace it with the bytes of the file it converts now.
        WriteAll(f.root() + QStringLiteral("0001/QMARK.OLD"), "an older original");
        TCompanyListItem& item = *f.list().List()[0];
        const OldFileOutcome outcome = ConvertOldCompanyFile(item);
        // Files newer than this limit are not the rescan's concern: it reports NotOld and leaves
        // every byte as it was.
        if (version > LastVersionWithoutBlock) {
            EXPECT_EQ(outcome, OldFileOutcome::NotOld) << version;
            EXPECT_EQ(ReadAll(f.dataFile(QStringLiteral("0001"))), original);
            continue;
        }
        ASSERT_EQ(outcome, OldFileOutcome::Converted) << version;
        EXPECT_EQ(item.DataVersion, CurrentDataVersion);
        EXPECT_EQ(item.CompanyName, QStringLiteral("Old Co"));
        EXPECT_EQ(ReadAll(f.root() + QStringLiteral("0001/QMARK.OLD")), original);
        EXPECT_FALSE(QFileInfo::exists(f.root() + QStringLiteral("0001/QMARK.$$$")));

        // The company list reads the new file as current, and opening it
        // converts nothing more.
        f.list().Refresh();
        ASSERT_EQ(f.list().List().size(), 1u);
        EXPECT_EQ(f.list().List()[0]->DataVersion, CurrentDataVersion);
        EXPECT_TRUE(LoadCompany(f.system, f.list().List()[0]->GUID, QString()));
        // The version passed is the one the file had at first. The file is current by now, so
        // these results can only come from the rescan itself.
        expectConverted(f.system, version, f.root());
    }
}

// The rescan writes through the same file steps as a save: a step that fails
// leaves the old file as it was, and a folder without hard links keeps the
// original as a copy.
TEST(DataUpgrade, TheRescanTakesTheSaveFileSteps)
{
    // Each name gives the step and which call of it fails, so write#1 is the first write.
    // Whichever step fails, the data file, the folder and the list entry must look as if nothing
    // had been tried.
    for (const char* failAt : {"write#1", "duplicate#1", "rename#1"}) {
        SCOPED_TRACE(failAt);
        OpenFixture f;
        const QByteArray original = placeOldFile(f, 5);
        TCompanyListItem& item = *f.list().List()[0];
        const QString nameBefore = item.CompanyName;
        FailingFileSystem fs;
        fs.failAt = QString::fromLatin1(failAt);
        EXPECT_EQ(ConvertOldCompanyFile(item, &fs), OldFileOutcome::Skipped);
        EXPECT_EQ(ReadAll(f.dataFile(QStringLiteral("0001"))), original);
        EXPECT_FALSE(QFileInfo::exists(f.root() + QStringLiteral("0001/QMARK.$$$")));
        EXPECT_EQ(item.DataVersion, 5);
        EXPECT_EQ(item.CompanyName, nameBefore);
    }

    OpenFixture f;
    const QByteArray original = placeOldFile(f, 5);
    FailingFileSystem fs;
    fs.hardLinks = false;
    ASSERT_EQ(ConvertOldCompanyFile(*f.list().List()[0], &fs), OldFileOutcome::Converted);
    // A link is tried first even though it cannot work here. The single write is the new data
    // file, so the copy of the original does not go through a write.
    EXPECT_TRUE(fs.calls.contains(QStringLiteral("link")));
    EXPECT_EQ(fs.count(QStringLiteral("write")), 1);
    EXPECT_EQ(ReadAll(f.root() + QStringLiteral("0001/QMARK.OLD")), original);
    f.list().Refresh();
    EXPECT_EQ(f.list().List()[0]->DataVersion, CurrentDataVersion);
}

TEST(DataUpgrade, TheRescanSkipsWhatItCannotReadOrCheck)
{
    OpenFixture f;
    QDir().mkpath(f.root() + QStringLiteral("0001"));
    const QString file = f.dataFile(QStringLiteral("0001"));
    // Bytes that are no data file still give a list entry, so the rescan meets them and has to
    // leave them alone.
    WriteAll(file, QByteArray(200, 'x'));
    f.list().Refresh();
    ASSERT_EQ(f.list().List().size(), 1u);
    EXPECT_EQ(ConvertOldCompanyFile(*f.list().List()[0]), OldFileOutcome::Skipped);
    EXPECT_EQ(ReadAll(file), QByteArray(200, 'x'));
    EXPECT_FALSE(QFileInfo::exists(f.root() + QStringLiteral("0001/QMARK.OLD")));

    // A readable version-5 file whose company fails the consistency check.
    TTollisSystem builder;
    buildOldCompany(builder);
    builder.Ledger().Ledger_At(0)->Amount = 1; // no longer the invoice total
    const QByteArray invalid = DataFileOfVersion(builder, 5, OldGuid);
    // Takes the place of the unreadable file, so the list must be refreshed before its entry is
    // used again.
    WriteAll(file, invalid);
    f.list().Refresh();
    EXPECT_EQ(ConvertOldCompanyFile(*f.list().List()[0]), OldFileOutcome::Skipped);
    EXPECT_EQ(ReadAll(file), invalid);
    EXPECT_FALSE(QFileInfo::exists(f.root() + QStringLiteral("0001/QMARK.OLD")));
    EXPECT_FALSE(QFileInfo::exists(f.root() + QStringLiteral("0001/QMARK.$$$")));
    EXPECT_EQ(f.list().List()[0]->DataVersion, 5);
}

TEST(DataUpgrade, CustomerFoldersMoveOnlyByPlainNamesAndFailuresAreReported)
{
    QTemporaryDir dir;
    const QString documents = dir.path() + QStringLiteral("/Documents/");
    // Each folder sets up one outcome: ABC can move, lower differs from its code in case,
    // C00000003 blocks a target name, and TAKEN can move beside it.
    for (const char* folder : {"ABC", "c00000002", "lower", "C00000003", "TAKEN"})
        QDir().mkpath(documents + QLatin1String(folder));
    QDir().mkpath(dir.path() + QStringLiteral("/Outside"));

    TTollisSystem s;
    const char* codes[] = {"ABC", "../Outsi", "LOWER", "TAKEN", "NONE"};
    for (const char* code : codes) {
        auto c = std::make_unique<TCustomer>();
        c->Rec.Code.setText(QLatin1String(code));
        s.Customers().Add(std::move(c));
    }
    // LRNs: ABC 1, ../Outsi 2, LOWER 3, TAKEN 4, NONE 5; C00000003 is there
    // already, so TAKEN's folder (C00000004) is free but LOWER's is not.
    const UpgradeReport report = UpgradeCompanyData(s, 6, documents, d(1, 1, 2024));

    EXPECT_TRUE(QFileInfo(documents + QStringLiteral("C00000001")).isDir());
    EXPECT_FALSE(QFileInfo::exists(documents + QStringLiteral("ABC")));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/Outside")).isDir());
    EXPECT_TRUE(QFileInfo(documents + QStringLiteral("lower")).isDir());
    EXPECT_TRUE(QFileInfo(documents + QStringLiteral("C00000004")).isDir());
    // One problem for the code that is no plain name and one for the folder whose target exists.
    // NONE has no folder, which is not reported.
    ASSERT_EQ(report.problems.size(), 2) << report.problems.join(u'\n').toStdString();
    EXPECT_TRUE(report.problems[0].contains(QStringLiteral("../Outsi")));
    EXPECT_TRUE(report.problems[1].contains(QStringLiteral("lower")));

    // A space is allowed in a plain name. Empty names, the two dot names, both kinds of slash and
    // a drive colon are not, as a path built with them could leave the documents folder.
    const std::pair<const char*, bool> names[] = {{"ABC", true},   {"a b", true}, {"", false},
                                                  {".", false},    {"..", false}, {"a/b", false},
                                                  {"a\\b", false}, {"C:", false}};
    for (const auto& [name, plain] : names)
        EXPECT_EQ(IsPlainFolderName(QLatin1String(name)), plain) << name;
}
