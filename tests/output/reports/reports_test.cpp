// Every report on the small company: its rows in the row store and in the
// exported CSV file, and its totals on the page.
#include "output/reports/customer_reports.h"
#include "output/reports/document_reports.h"
#include "output/reports/item_reports.h"
#include "output/reports/master_data_reports.h"
#include "output/reports/report_data.h"
#include "common/qt_print.h"
#include "output/report_fixture.h"
#include "store/aging.h"
#include "store/document_names.h"
#include "store/ledger_list.h"
#include "store/receipt_posting.h"
#include "store/receipt_rules.h"
#include "store/customer_list.h"

#include <QMap>

#include <array>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace qm::test {

// A fresh fixture, and so a fresh small company, is built for each test that uses this struct, so
// a test may change customers, invoices or company settings without disturbing the next. The
// helpers read one report by three routes: the stored rows, the texts laid out on the pages and
// the exported CSV file. A test compares these because they differ on purpose: name rows, net rows
// and totals are made for the reader and stay out of the file, while a file record repeats the
// customer that the rows name just once.
struct ReportsTest : ::testing::Test
{
    OutputFixture f;

    // The report's rows as the row store holds them.
    static QList<QStringList> rows(const TReport& r)
    {
        QList<QStringList> out;
        for (int i = 0; i < r.RowCount(); ++i)
            out << StoredRow(r, i);
        return out;
    }
    // Every text on every page.
    static QStringList texts(const TReport& r)
    {
        // The texts of all pages run together in page order without their positions. A test can
        // therefore ask whether a text is printed, or how often, but not where.
        QStringList out;
        for (int p = 0; p < r.Pages().pageCount(); ++p)
            for (const PageText& t : r.Pages().page(p).texts)
                out << t.text;
        return out;
    }
    // The lines come back raw, with their quotes, so a test can see which fields are quoted and
    // how a quote inside a field is written. csvRecords() parses the file instead and suits
    // comparisons of values.
    QStringList csv(const TReport& r) { return CsvLines(r, f.dir.filePath(QStringLiteral("report.csv"))); }
    // The CSV file's records after the title lines and the captions.
    QList<QStringList> csvRecords(const TReport& r)
    {
        const QString name = f.dir.filePath(QStringLiteral("records.csv"));
        // A failed export gives an empty list, which then fails the comparison with the expected
        // records.
        if (!r.ExportCsv(name))
            return {};
        // One record is skipped for each title line and one more for the captions. The customer
        // list has two title lines, so its data starts at record 3; the aged balances have a
        // third, "As at ...", and start at record 4.
        return ReadCsv(name).mid(r.Headers().size() + 1);
    }
};

TEST_F(ReportsTest, CustomerListLeavesOutTaggedAndCashSaleCustomers)
{
    TRptDetails r(f.context(), false);
    // A customer takes as many rows as the longer of its two columns needs: ACME has three lines
    // of name and address beside three of contact details, BETA two lines beside none. The code
    // stands on the first row alone.
    EXPECT_EQ(rows(r), (QList<QStringList>{
                           {"ACME", "Acme Pty Ltd", "Jo Smith"},
                           {"", "PO Box 1", "Phone: 02 9999 0000"},
                           {"", "Sydney NSW 2000", "Email: jo@acme.example"},
                           {"BETA", "Beta & Sons", ""},
                           {"", "2 Main St", ""},
                           {"ZED", "Zed \"Quoted\" Ltd", ""},
                       }));
    // The file holds one record per customer, its lines in one cell each.
    EXPECT_EQ(csv(r).mid(0, 3), (QStringList{
                                    "\"Harbour Supplies Pty Ltd\"",
                                    "\"Customers - Detailed List\"",
                                    "\"Code\",\"Company Name & Address\",\"Contact Details\"",
                                }));
    // The lines of a cell are joined by a carriage return and line feed. The blank contact rows
    // that BETA has in the row store add nothing here: its cell is empty, not a lone line break.
    EXPECT_EQ(csvRecords(r), (QList<QStringList>{
                                 {"ACME", "Acme Pty Ltd\r\nPO Box 1\r\nSydney NSW 2000",
                                  "Jo Smith\r\nPhone: 02 9999 0000\r\nEmail: jo@acme.example"},
                                 {"BETA", "Beta & Sons\r\n2 Main St", ""},
                                 {"ZED", "Zed \"Quoted\" Ltd", ""},
                             }));
    TRptDetails withNotes(f.context(), true);
    ASSERT_EQ(withNotes.ColumnCount(), 4);
    EXPECT_EQ(StoredRow(withNotes, 0), (QStringList{"ACME", "Acme Pty Ltd", "Jo Smith", "Pays late"}));
    // The notes add a column but no row, since ACME's one line of notes fits beside its first row:
    // 3 rows for ACME, 2 for BETA and 1 for ZED still make 6.
    EXPECT_EQ(withNotes.RowCount(), 6);
}

TEST_F(ReportsTest, AgedBalancesOnePerOwingCustomerAndBalancesBackAtTheSessionDate)
{
    TRptAgedBalances r(f.context(), d24(31, 3));
    // Ages are counted in days back from 31 March 2024. Invoice 1001 of 15 January is 76 days old
    // and falls in 61-90, invoice 1002 of 10 March is 21 days old and falls in 1-30. BETA's 198.00
    // is its invoice of 220.00, 32 days old, less the credit note of 22.00, 31 days old; the
    // receipt of 30.00 makes its first period negative.
    EXPECT_EQ(rows(r), (QList<QStringList>{
                           {"ACME", "Acme Pty Ltd", "300.00", "0.00", "1100.00", "0.00", "1400.00"},
                           {"BETA", "Beta & Sons", "-30.00", "198.00", "0.00", "0.00", "168.00"},
                       }));
    const QStringList lines = csv(r);
    // Three title lines, the captions and two customers make six lines, so the totals printed on
    // the page are not in the file. The size is asserted first because the lines are then read by
    // index.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[2], "\"As at 31 Mar 2024\"");
    EXPECT_EQ(lines[3], "\"Code\",\"Customer Name\",\"1-30 Days\",\"31-60 Days\",\"61-90 Days\",\"91+ Days\","
                        "\"Total Owing\"");
    EXPECT_EQ(lines[5], "\"BETA\",\"Beta & Sons\",-30.00,198.00,0.00,0.00,168.00");
    const QStringList shown = texts(r);
    // The totals add the two customers: 300.00 - 30.00 = 270.00 in the first period and 1400.00 +
    // 168.00 = 1568.00 owing. The space at the end belongs to the printed text, and contains()
    // matches whole texts, so it must be kept here.
    for (const char* total : {"$270.00 ", "$198.00 ", "$1,100.00 ", "$1,568.00 "})
        EXPECT_TRUE(shown.contains(QLatin1String(total))) << total;

    // Built at an earlier date, the balances go back to the session date.
    TRptAgedBalances earlier(f.context(), d24(29, 2));
    // At 29 February the invoice of 10 March does not exist yet, so ACME owes just the 1100.00 of
    // invoice 1001.
    EXPECT_EQ(StoredRow(earlier, 0)[6], "1100.00");
    // The report ages the shared customer records, so it has to put them back. Money is in cents:
    // 140000 is the 1400.00 ACME owes at the session date, and it is back while the earlier report
    // still exists, not first when that report is destroyed.
    EXPECT_EQ(f.system.Customers().FindByLRN(1)->Rec.Total_Balance, 140000);
}

TEST_F(ReportsTest, DetailedAgedBalancesShowsOpenDocumentsInTheirPeriods)
{
    TRptDetailedAgedBalances r(f.context(), d24(31, 3));
    // The code stands on a customer's first row and the name on its second, in the same column.
    // The star on invoice 1002 marks a part payment: 500.00 less 200.00 leaves 300.00. Receipt 4
    // has a row because its 30.00 is not applied to an invoice.
    EXPECT_EQ(rows(r), (QList<QStringList>{
                           {"ACME", "1001", "Invoice", "15/01/24", "0.00", "0.00", "1100.00", "0.00"},
                           {"Acme Pty Ltd", "1002", "Invoice*", "10/03/24", "300.00", "0.00", "0.00", "0.00"},
                           {"BETA", "1003", "Invoice", "28/02/24", "0.00", "220.00", "0.00", "0.00"},
                           {"Beta & Sons", "1", "Cr Note", "29/02/24", "0.00", "-22.00", "0.00", "0.00"},
                           {"", "4", "Receipt", "25/03/24", "-30.00", "0.00", "0.00", "0.00"},
                       }));
    const QStringList shown = texts(r);
    // Counting exactly one catches a total that is printed again, for instance after a page break,
    // which contains() would let through.
    for (const char* line : {"Total for Acme Pty Ltd = $1,400.00", "Total for Beta & Sons = $168.00",
                             "Grand Total = $1,568.00", "\"Invoice*\" indicates that this invoice has been part paid"})
        EXPECT_EQ(shown.count(QLatin1String(line)), 1) << line;
    // The file: every record names its customer; amounts only in their
    // period; no name rows.
    EXPECT_EQ(csvRecords(r), (QList<QStringList>{
                                 {"ACME - Acme Pty Ltd", "1001", "Invoice", "15/01/24", "", "", "1100.00", ""},
                                 {"ACME - Acme Pty Ltd", "1002", "Invoice*", "10/03/24", "300.00", "", "", ""},
                                 {"BETA - Beta & Sons", "1003", "Invoice", "28/02/24", "", "220.00", "", ""},
                                 {"BETA - Beta & Sons", "1", "Cr Note", "29/02/24", "", "-22.00", "", ""},
                                 {"BETA - Beta & Sons", "4", "Receipt", "25/03/24", "-30.00", "", "", ""},
                             }));
}

TEST_F(ReportsTest, DetailedAgedBalancesReadsTheFirstInvoiceOfANumberAndPassesOverMissingDocuments)
{
    TTollisSystem& sys = f.system;
    // Adds an unpaid invoice for ACME together with its ledger entry. Both are needed: the entry
    // gives the report a row to show, and the invoice gives that row its balance.
    const auto addInvoice = [&](qint32 number, Date date, Money total) {
        auto invoice = NewRecord<Invoice_Header_Rec>();
        invoice->Customer = 1;
        invoice->Reference_No = number;
        invoice->Date = date;
        invoice->Invoice_Total = invoice->Balance_Payable = invoice->Balance = total;
        // The list takes over the record here, so the number it returns is what the ledger entry
        // and a later receipt use to refer to the invoice.
        const qint32 lrn = sys.Invoices().Add(std::move(invoice));
        addEntry(sys, 1, date, ldInvoice, lrn, number, total);
        return lrn;
    };
    // A second invoice 1001, later in the list: a row of that number reads
    // the first. Invoice 900 comes after higher numbers and is part paid.
    addInvoice(1001, d24(20, 3), 7700);
    // The number is kept because the receipt that follows pays this invoice: 50.00 less 20.00
    // leaves the 30.00 expected in its row.
    const qint32 lrn900 = addInvoice(900, d24(25, 3), 5000);
    addReceipt(sys, 1, 8, d24(26, 3), 0, 2000, {{lrn900, 2000}});
    // Entries whose receipt and credit note are gone have no row.
    for (const quint8 kind : {ldReceipt, ldCreditNote})
        addEntry(sys, 1, d24(27, 3), kind, 99, 99, -1000);

    TRptDetailedAgedBalances r(f.context(), d24(31, 3));
    // The second row 1001 keeps its own date, 20 March, and the period that goes with it, but
    // shows the 1100.00 of the first invoice and not its own 77.00. Receipt 8 was applied in full
    // to invoice 900 and has no row. The two entries for document 99 have none either, although
    // each carries -10.00.
    EXPECT_EQ(rows(r), (QList<QStringList>{
                           {"ACME", "1001", "Invoice", "15/01/24", "0.00", "0.00", "1100.00", "0.00"},
                           {"Acme Pty Ltd", "1002", "Invoice*", "10/03/24", "300.00", "0.00", "0.00", "0.00"},
                           {"", "1001", "Invoice", "20/03/24", "1100.00", "0.00", "0.00", "0.00"},
                           {"", "900", "Invoice*", "25/03/24", "30.00", "0.00", "0.00", "0.00"},
                           {"BETA", "1003", "Invoice", "28/02/24", "0.00", "220.00", "0.00", "0.00"},
                           {"Beta & Sons", "1", "Cr Note", "29/02/24", "0.00", "-22.00", "0.00", "0.00"},
                           {"", "4", "Receipt", "25/03/24", "-30.00", "0.00", "0.00", "0.00"},
                       }));
}

TEST_F(ReportsTest, DetailedAgedBalancesByCalendarMonth)
{
    // 15 March: an invoice of 28 February is in the second column, one of
    // 1 March in the first. A customer with a single row gets its name row.
    f.system.Company().Preferred_Aging_Period = 3;
    // The mark is taken off so that customer OLD, with its one invoice 1006, appears in the
    // report.
    f.system.Customers().FindByLRN(4)->Rec.Tagged_For_Deletion = false;
    TRptDetailedAgedBalances r(f.context(), d24(15, 3));
    const QList<QStringList> all = rows(r);
    // Gives the first row with this document number, or an empty list if there is none, which then
    // fails the comparison. Name rows hold "0" in this column, so they are not mistaken for a
    // document.
    const auto rowOf = [&](const QString& number) {
        for (const QStringList& row : all)
            if (row[1] == number)
                return row;
        return QStringList();
    };
    // On 15 March this invoice is 16 days old and would be in the first column if days were
    // counted. By calendar month February is the second column, whatever the number of days.
    EXPECT_EQ(rowOf("1003").mid(4), (QStringList{"0.00", "220.00", "0.00", "0.00"}));
    EXPECT_EQ(rowOf("1006"), (QStringList{"OLD", "1006", "Invoice", "01/03/24", "99.00", "0.00", "0.00", "0.00"}));
    const int old = int(all.indexOf(rowOf("1006")));
    // With one document there is no second row to carry the name, so a row is added right after
    // it. Its number and amounts are stored as zeros.
    EXPECT_EQ(all.at(old + 1), (QStringList{"Old Customer", "0", "", "", "0.00", "0.00", "0.00", "0.00"}));
    // The columns run back from the month of the report's date: March, February, January, and then
    // December with everything older, which the plus sign in the last caption stands for.
    EXPECT_EQ(r.Column(4).Caption, "Mar 24");
    EXPECT_EQ(r.Column(7).Caption, "Dec 23+");
}

// Each customer's money by period in the aged balances and, summed over
// its rows, in the detailed aged balances: the two must agree to the cent.
using PeriodSums = std::array<Money, 4>;

// Turns a printed amount into cents by dropping the comma and the point, so it needs exactly two
// decimals: "1,100.00" gives 110000 and "-30.00" gives -3000. An empty text counts as 0, because
// the detailed report's file leaves the periods that do not apply blank.
Money cents(const QString& text)
{
    QString digits = text.trimmed();
    digits.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    return digits.isEmpty() ? 0 : digits.toLongLong();
}

QMap<QString, PeriodSums> agedByCustomer(OutputFixture& f, Date asAt)
{
    TRptAgedBalances r(f.context(), asAt);
    QMap<QString, PeriodSums> out;
    for (int i = 0; i < r.RowCount(); ++i) {
        const QStringList row = StoredRow(r, i);
        // A code seen for the first time starts with four zeros, since the map inserts a
        // value-initialised array.
        PeriodSums& sums = out[row[0]];
        // Columns 2 to 5 are the four periods. The total in column 6 is left out, as the detailed
        // report has no column to compare with it.
        for (int p = 0; p < 4; ++p)
            sums[size_t(p)] += cents(row[2 + p]);
    }
    return out;
}

// Reads the exported file and not the stored rows, because there a customer's code is on its first
// row alone, while in the file every record names its customer.
QMap<QString, PeriodSums> detailedByCustomer(OutputFixture& f, Date asAt)
{
    TRptDetailedAgedBalances r(f.context(), asAt);
    const QString name = f.dir.filePath(QStringLiteral("detailed.csv"));
    // This is an EXPECT because an ASSERT would return without a value, which a function with a
    // result cannot do.
    EXPECT_TRUE(r.ExportCsv(name));
    QMap<QString, PeriodSums> out;
    for (const QStringList& record : ReadCsv(name).mid(r.Headers().size() + 1)) {
        // The first field reads "ACME - Acme Pty Ltd", and the part before the first " - " is the
        // code that agedByCustomer() uses as its key.
        PeriodSums& sums = out[record[0].section(QStringLiteral(" - "), 0, 0)];
        for (int p = 0; p < 4; ++p)
            sums[size_t(p)] += cents(record[4 + p]);
    }
    return out;
}

// The customers whose sums are not all 0.
QMap<QString, PeriodSums> owing(QMap<QString, PeriodSums> sums)
{
    // A customer is dropped when all four periods are 0, so one that is listed with zeros in one
    // report and absent from the other does not count as a difference. One with 30.00 in one
    // period and -30.00 in another stays. erase() returns the next position, so the loop steps on
    // by itself only when it keeps an entry.
    for (auto it = sums.begin(); it != sums.end();)
        it = it.value() == PeriodSums{} ? sums.erase(it) : std::next(it);
    return sums;
}

// Searches in list order, so of two invoices with one number it gives the earlier. The result is a
// null pointer if no invoice has the number.
const Invoice_Header_Rec* invoiceNumbered(const TTollisSystem& system, qint32 number)
{
    for (const Invoice_Header_Rec* invoice : system.Invoices())
        if (invoice->Reference_No == number) return invoice;
    return nullptr;
}

// The small company's receipt entries hold only their amounts; a posted
// receipt's entry dates what it paid at the invoices' dates, as these
// details do, and the rest at its own.
void detailReceiptEntries(TTollisSystem& system)
{
    for (Ledger_Rec* entry : system.Ledger()) {
        // Entries that already have details are passed over, so a second call would not add the
        // same details twice.
        if (entry->Document_Type != ldReceipt || entry->First_Detail)
            continue;
        const Receipt_Header_Rec* receipt = system.Receipts().FindByLRN(entry->Document_ID);
        if (!receipt)
            continue;
        // The amount is kept here and written back after the details are added, so the entry ends
        // with the amount it began with whatever adding a detail does to it.
        const Money amount = entry->Amount;
        // A receipt's entry is negative, since it lowers what the customer owes. The sign is
        // turned so that the rest counts down from the sum received.
        Money rest = -amount;
        for (const Receipt_Detail_Rec* line = receipt->First_Line.get(); line; line = line->Next.get()) {
            const Invoice_Header_Rec* invoice = system.Invoices().FindByLRN(line->Invoice);
            if (!invoice || line->Payment_Amount <= 0)
                continue;
            // The detail carries the date of the invoice, so the payment is aged in the same
            // period as the debt it pays. Receipt 1 took 200.00 for invoice 1002: its detail is
            // -200.00 at 10 March, not at the receipt's own 20 March.
            Add_Ledger_Detail_Rec(entry, invoice->Date, QStringLiteral("Applied to Invoice"), -line->Payment_Amount);
            rest -= line->Payment_Amount;
        }
        // What is left becomes one more detail, so the details add up to the entry's amount.
        // Receipt 4 keeps its whole 30.00 here, at its own date; a receipt applied in full gets no
        // such detail.
        if (rest != 0)
            Add_Ledger_Detail_Rec(entry, entry->Date, QStringLiteral("Unallocated Balance"), -rest);
        entry->Amount = amount;
    }
}

TEST_F(ReportsTest, DetailedAndSummaryAgedBalancesAgreeForEveryCustomer)
{
    // ACME pays an opening balance of 250.00 in full with 750.00 of invoice
    // 1001 by one receipt; BETA's opening balance of 120.00 is paid in part
    // by the 30.00 its receipt 4 left unallocated, the rest by a receipt
    // that also leaves 15.00 of credit.
    struct Scenario
    {
        const char* name;
        bool openingBalances;
    };
    const Scenario scenarios[] = {{"documents only", false}, {"opening balances paid by receipts", true}};
    // Each scenario builds a company of its own, because the receipts posted in the second one
    // change invoices, the ledger and customers for good.
    for (const Scenario& scenario : scenarios) {
        OutputFixture g;
        // This comes before any posting, so it fills in the entries the small company starts with.
        // Receipts posted afterwards bring their own details and would be passed over anyway.
        detailReceiptEntries(g.system);
        if (scenario.openingBalances) {
            Customer_Rec& acme = g.system.Customers().FindByLRN(1)->Rec;
            acme.Opening_Balance_Date = d24(1, 1);
            acme.Opening_Balance = 25000;
            acme.Opening_Minus_1_Balance = 10000;
            Customer_Rec& beta = g.system.Customers().FindByLRN(2)->Rec;
            beta.Opening_Balance_Date = d24(1, 2);
            beta.Opening_Balance = 12000;
            beta.Opening_Minus_1_Balance = 2000;
            beta.Opening_Minus_2_Balance = 4000;

            ReceiptPosting paysAcme;
            paysAcme.customer = 1;
            paysAcme.number = 6;
            paysAcme.date = d24(30, 3);
            // The 1000.00 received is used up exactly: 750.00 for invoice 1001 and 250.00 for the
            // opening balance. No credit is left, which the check for a row of receipt 6 at the
            // end relies on.
            paysAcme.received = 100000;
            paysAcme.invoices = {{invoiceNumbered(g.system, 1001)->LRN, 75000, 0}};
            paysAcme.openingBalance = 25000;
            PostReceipt(g.system, paysAcme);

            // Receipt 4 left 30.00 unallocated, and that counts towards the opening balance:
            // 120.00 - 30.00 = 90.00. It is asserted because the next receipt pays exactly this
            // sum.
            ASSERT_EQ(OpeningBalanceOwing(g.system.Receipts(), *g.system.Customers().FindByLRN(2)), 9000);
            ReceiptPosting paysBeta;
            paysBeta.customer = 2;
            paysBeta.number = 7;
            paysBeta.date = d24(27, 3);
            // Of the 105.00 received, 90.00 settles the opening balance and 15.00 remains as
            // BETA's credit.
            paysBeta.received = 10500;
            paysBeta.openingBalance = 9000;
            PostReceipt(g.system, paysBeta);
        }
        // The setting is read from the company when a report is built, so one company can go
        // through all three. The setting decides which period an amount falls in, and both reports
        // must decide alike.
        for (const quint8 setting : {AgingThirtyDays, AgingSevenDays, AgingCalendarMonth}) {
            g.system.Company().Preferred_Aging_Period = setting;
            // The dates put the posted receipts on different sides of the report's date. On 31
            // March both are in; on 28 March BETA's of the 27th is in and ACME's of the 30th is
            // not; on 15 February neither is, nor are the invoices of late February and March.
            for (const Date asAt : {d24(31, 3), d24(28, 3), d24(15, 2)}) {
                const QMap<QString, PeriodSums> aged = owing(agedByCustomer(g, asAt));
                EXPECT_EQ(owing(detailedByCustomer(g, asAt)), aged)
                    << scenario.name << ", aging " << int(setting) << ", as at " << JulToStr(asAt, u"dd/mm/yy").toStdString();
            }
        }
        if (scenario.openingBalances) {
            // At the end of March ACME owes the rest of 1001 and 300.00 of
            // 1002: no opening balance, no credit.
            g.system.Company().Preferred_Aging_Period = AgingThirtyDays;
            // Invoice 1001 has 1100.00 - 750.00 = 350.00 left and is 76 days old, so it is in the
            // third period. The 300.00 of invoice 1002 is in the first.
            EXPECT_EQ(agedByCustomer(g, d24(31, 3)).value(QStringLiteral("ACME")), (PeriodSums{30000, 0, 35000, 0}));
            TRptDetailedAgedBalances detailed(g.context(), d24(31, 3));
            for (int i = 0; i < detailed.RowCount(); ++i) {
                const QStringList row = StoredRow(detailed, i);
                // Number and kind are checked together, as documents of different kinds are
                // numbered separately and share numbers: the small company has a receipt 1, a
                // credit note 1 and a quote 1.
                EXPECT_FALSE(row[1] == QLatin1String("6") && row[2] == QLatin1String("Receipt")) << row.join(u'|').toStdString();
            }
        }
    }
}

TEST_F(ReportsTest, OverdueInvoicesWithTheNameRowOfSingleRowCustomers)
{
    TRptOverdue r(f.context(), d24(31, 3));
    // An invoice is listed once its due date has passed: 1003 was due on 29 March, two days before
    // the report's date. Invoice 1002, due on 9 April, is not there, although ACME owes 300.00 on
    // it.
    EXPECT_EQ(rows(r), (QList<QStringList>{
                           {"ACME", "1001", "15/01/24", "14/02/24", "1100.00"},
                           {"Acme Pty Ltd", "0", "", "", "0.00"},
                           {"BETA", "1003", "28/02/24", "29/03/24", "220.00"},
                           {"Beta & Sons", "0", "", "", "0.00"},
                       }));
    const QStringList shown = texts(r);
    // The grand total, 1100.00 + 220.00. The amounts on the page have a currency sign and a
    // trailing space that the stored rows do not.
    EXPECT_TRUE(shown.contains(QStringLiteral("$1,320.00 ")));
    EXPECT_TRUE(shown.contains(QStringLiteral("$1,100.00 ")));
    // The name rows show no dashes.
    EXPECT_EQ(shown.count(QStringLiteral("-  ")), 0);
    // The name rows are for the reader only.
    EXPECT_EQ(csvRecords(r), (QList<QStringList>{
                                 {"ACME - Acme Pty Ltd", "1001", "15/01/24", "14/02/24", "1100.00"},
                                 {"BETA - Beta & Sons", "1003", "28/02/24", "29/03/24", "220.00"},
                             }));
}

TEST_F(ReportsTest, OverdueInvoicesInRecordOrderAndNoCustomerWithNothingOverdue)
{
    // ACME's later invoice is dated first; ZED owes only what is not due.
    for (const auto& [customer, number, date] : {std::tuple{1, 1010, d24(2, 1)}, std::tuple{5, 1011, d24(30, 3)}}) {
        auto invoice = NewRecord<Invoice_Header_Rec>();
        invoice->Customer = customer;
        invoice->Reference_No = number;
        invoice->Date = date;
        // Thirty days on, invoice 1010 was due on 1 February and is overdue, while 1011 is due on
        // 29 April and keeps ZED out of the report.
        invoice->Due_Date = date + 30;
        invoice->Payment_Terms = 1;
        invoice->Invoice_Total = invoice->Balance = 4400;
        f.system.Invoices().Add(std::move(invoice));
    }
    TRptOverdue r(f.context(), d24(31, 3));
    // Invoice 1001 stays ahead of 1010 although it is dated later, because the order is that of
    // the records. ACME's name now goes on its second invoice's row, so no separate name row is
    // needed; BETA, with one invoice, still gets one.
    EXPECT_EQ(rows(r), (QList<QStringList>{
                           {"ACME", "1001", "15/01/24", "14/02/24", "1100.00"},
                           {"Acme Pty Ltd", "1010", "02/01/24", "01/02/24", "44.00"},
                           {"BETA", "1003", "28/02/24", "29/03/24", "220.00"},
                           {"Beta & Sons", "0", "", "", "0.00"},
                       }));
}

TEST_F(ReportsTest, LedgerReportBringsForwardAndRunsTheBalance)
{
    const TCustomer& acme = *f.system.Customers().FindByLRN(1);
    TRptLedger r(f.context(), acme, d24(1, 3), d24(31, 3));
    EXPECT_EQ(r.Headers().at(2).Text, "For Acme Pty Ltd from 01 Mar 2024 to 31 Mar 2024");
    // The opening line carries what was owed before 1 March, the 1100.00 of invoice 1001. From
    // there each entry moves the balance: 1100.00 + 500.00 = 1600.00, then 1600.00 - 200.00 =
    // 1400.00, which the closing line repeats. The voided receipt of 22 March has no line.
    EXPECT_EQ(rows(r), (QList<QStringList>{
                           {"01/03/24", "Brought forward", "", "0.00", "0.00", "1100.00", ""},
                           {"10/03/24", "Invoice", "1002", "500.00", "0.00", "1600.00", ""},
                           {"20/03/24", "Receipt", "1", "0.00", "200.00", "1400.00", ""},
                           {"31/03/24", "Closing Balance", "", "0.00", "0.00", "1400.00", ""},
                       }));
    // No entries in the range: the opening and closing lines with one balance.
    TRptLedger none(f.context(), *f.system.Customers().FindByLRN(3), d24(1, 3), d24(31, 3));
    EXPECT_EQ(rows(none), (QList<QStringList>{
                              {"01/03/24", "Brought forward", "", "0.00", "0.00", "0.00", ""},
                              {"31/03/24", "Closing Balance", "", "0.00", "0.00", "0.00", ""},
                          }));
}

TEST_F(ReportsTest, InvoiceListsByFilterAndDates)
{
    // A date of 0 leaves that end of the range open.
    TRptInvoiceList all(f.context(), 0, dfAll, 0);
    EXPECT_EQ(all.Headers().at(2).Text, "All invoices");
    // The voided invoice 1004 is not among "all": the eight rows are the three paid, four
    // finalized and one draft that the filters further down find. The rows are in date order.
    ASSERT_EQ(all.RowCount(), 8);
    EXPECT_EQ(StoredRow(all, 0), (QStringList{"10/03/23", "ACME - Acme Pty Ltd", "1007", "27.50", "2.50", "09/04/23",
                                              "0.00"}));
    // The code of OLD, a customer that the customer list leaves out, stands in parentheses here.
    EXPECT_EQ(StoredRow(all, 5), (QStringList{"01/03/24", "(OLD) - Old Customer", "1006", "99.00", "0.00", "31/03/24",
                                              "99.00"}));
    EXPECT_EQ(StoredRow(all, 7), (QStringList{"25/03/24", "BETA - Beta & Sons", "Draft", "110.00", "10.00",
                                              "24/04/24", "110.00"}));
    const QStringList shown = texts(all);
    // The last total is what is still owing: 1100.00 + 300.00 + 220.00 + 99.00 + 110.00 = 1829.00.
    // The draft's 110.00 is part of it.
    for (const char* total : {"$2,551.50 ", "$177.50 ", "$1,829.00 "})
        EXPECT_TRUE(shown.contains(QLatin1String(total))) << total;
    EXPECT_EQ(all.Column(4).Caption, "GST");

    TRptInvoiceList paid(f.context(), 0, dfPaid, 0);
    EXPECT_EQ(paid.Headers().at(2).Text, "Paid invoices");
    EXPECT_EQ(paid.Column(2).Strings(), (QStringList{"1007", "1008", "1005"}));

    TRptInvoiceList march(f.context(), d24(1, 3), dfFinalizedOrPaid, d24(31, 3));
    EXPECT_EQ(march.Headers().at(2).Text, "Finalized or paid invoices from 01 Mar 2024 to 31 Mar 2024");
    // The draft of 25 March lies within the dates but is neither finalized nor paid.
    EXPECT_EQ(march.Column(2).Strings(), (QStringList{"1006", "1002"}));

    TRptInvoiceList from(f.context(), d24(1, 3), dfDraft, 0);
    EXPECT_EQ(from.Headers().at(2).Text, "Draft invoices from 01 Mar 2024 to finish");
    EXPECT_EQ(from.Column(2).Strings(), QStringList{"Draft"});

    TRptInvoiceList voided(f.context(), 0, dfVoided, 0);
    EXPECT_EQ(voided.Column(2).Strings(), QStringList{"1004"});
    TRptInvoiceList finalized(f.context(), 0, dfFinalized, 0);
    EXPECT_EQ(finalized.Column(2).Strings(), (QStringList{"1001", "1003", "1006", "1002"}));
}

TEST_F(ReportsTest, QuoteReceiptAndCreditNoteLists)
{
    TRptQuoteList quotes(f.context(), 0, 0);
    EXPECT_EQ(quotes.Headers().at(2).Text, "List All Quotes");
    EXPECT_EQ(rows(quotes), (QList<QStringList>{
                                {"01/03/24", "ACME - Acme Pty Ltd", "1", "330.00", "31/03/24"},
                                {"15/03/24", "ZED - Zed \"Quoted\" Ltd", "2", "110.00", "14/04/24"},
                            }));
    // Quotes inside a text are doubled in the file. The quote number and the amount have no quotes
    // around them, while the dates do.
    EXPECT_EQ(csv(quotes).last(), "\"15/03/24\",\"ZED - Zed \"\"Quoted\"\" Ltd\",2,110.00,\"14/04/24\"");
    TRptQuoteList ranged(f.context(), 0, d24(10, 3));
    EXPECT_EQ(ranged.Headers().at(2).Text, "From Start to 10 Mar 2024");
    EXPECT_EQ(ranged.RowCount(), 1);

    TRptReceiptList receipts(f.context(), 0, dfAll, 0);
    // The space at the end is part of the title as built, for voided receipts too.
    EXPECT_EQ(receipts.Headers().at(2).Text, "All Receipts ");
    EXPECT_EQ(receipts.Column(2).Values().Count(), 4);
    EXPECT_EQ(receipts.Column(4).Strings(), (QStringList{"EFTPOS", "Cheque", "Cheque", "Cash"}));
    EXPECT_TRUE(texts(receipts).contains(QStringLiteral("$752.50 ")));
    TRptReceiptList voided(f.context(), 0, dfVoided, 0);
    EXPECT_EQ(voided.Headers().at(2).Text, "Voided Receipts ");
    EXPECT_EQ(rows(voided), (QList<QStringList>{{"22/03/24", "ACME - Acme Pty Ltd", "3", "50.00", "Cheque"}}));

    TRptCreditNoteList credits(f.context(), d24(1, 2), dfAll, d24(29, 2));
    EXPECT_EQ(credits.Headers().at(2).Text, "All Credit Notes From 01 Feb 2024 to 29 Feb 2024");
    // The credit note is dated on the last day of the range, so the end date is included.
    EXPECT_EQ(rows(credits), (QList<QStringList>{{"29/02/24", "BETA - Beta & Sons", "1", "22.00"}}));
    TRptCreditNoteList voidedCredits(f.context(), 0, dfVoided, 0);
    EXPECT_EQ(voidedCredits.Headers().at(2).Text, "Voided Credit Notes");
    // An empty list still has its titles.
    EXPECT_EQ(voidedCredits.RowCount(), 0);
}

TEST_F(ReportsTest, DepositSupplementListsChequesAndMarksThemOnlyWhenDelivered)
{
    TDepositSupplement r(f.context(), d24(1, 2), d24(31, 3));
    EXPECT_EQ(r.Headers().at(2).Text, "Deposit Supplement from 01/02/24 to 31/03/24");
    EXPECT_EQ(r.Headers().at(3).Text, "Bank: Westpac\n\rBranch: Sydney\n\rAddress: 1 George St\n\rBSB: 032-000\n\r"
                                      "Account Number: 123456\n\rAccount Name: Harbour Supplies");
    // Of the receipts in the range, only cheques are listed: the EFTPOS and cash ones are absent,
    // and so is the voided cheque of 50.00. The total on the page is 440.00 + 30.00 = 470.00.
    EXPECT_EQ(rows(r), (QList<QStringList>{
                           {"Zed \"Quoted\" Ltd", "Westpac", "Parramatta", "987654", "000789", "440.00"},
                           {"Beta & Sons", "NAB", "", "", "000100", "30.00"},
                       }));
    EXPECT_TRUE(texts(r).contains(QStringLiteral("Cheques")));
    EXPECT_TRUE(texts(r).contains(QStringLiteral("$470.00 ")));
    // Building (and showing) the report marks nothing.
    for (const Receipt_Header_Rec* receipt : f.system.Receipts())
        EXPECT_FALSE(receipt->Printed_on_Deposit_Supplement) << receipt->LRN;
    // Marking is a step of its own that writes to the shared receipt records, so a report that is
    // built but not delivered leaves them alone. It marks the two receipts that were listed and no
    // others.
    r.Delivered();
    for (const Receipt_Header_Rec* receipt : f.system.Receipts())
        EXPECT_EQ(receipt->Printed_on_Deposit_Supplement, receipt->LRN == 2 || receipt->LRN == 4) << receipt->LRN;
    // A receipt already printed on a supplement is listed again.
    TDepositSupplement again(f.context(), d24(1, 2), d24(31, 3));
    EXPECT_EQ(again.RowCount(), 2);

    TDepositSupplement january(f.context(), d24(1, 1), d24(31, 1));
    EXPECT_EQ(january.RowCount(), 0);
    // With nothing to list, a message takes the place of the "Cheques" section.
    EXPECT_TRUE(texts(january).contains(QStringLiteral("There are no new deposits to print.")));
    EXPECT_FALSE(texts(january).contains(QStringLiteral("Cheques")));
}

TEST_F(ReportsTest, DepositBankDetailsByCountry)
{
    Company_Rec& co = f.system.Company();
    co.Country = 1;
    co.My_Bank_Branch.assign("0123");
    co.My_Bank_Suffix.assign("00");
    co.My_Bank_Address2.assign("Level 2");
    co.My_Bank_Account_Name.clear();
    // For this country there is no BSB line. The bank code, branch, account and suffix are joined
    // by hyphens into one account number, and the second address line follows the first after a
    // comma. The account name is blank, so its line is left out and the text ends with the line
    // break before it.
    EXPECT_EQ(DepositBankDetails(f.system), "Bank: Westpac\n\rBranch: Sydney\n\rAddress: 1 George St, Level 2\n\r"
                                            "Account Number: 032-000-0123-123456-00\n\r");
    co.My_Bank_Name.clear();
    co.My_Bank_Branch_Name.clear();
    co.My_Bank_Address1.clear();
    co.My_Bank_Address2.clear();
    co.My_Bank_Code.clear();
    // The account number, branch and suffix are still filled in, yet with the bank's name, branch
    // name, address and code all blank there is no text at all.
    EXPECT_EQ(DepositBankDetails(f.system), QString());
}

TEST_F(ReportsTest, PriceListItemDetailsTaxAndTermsLists)
{
    TRptPriceList prices(f.context());
    EXPECT_EQ(prices.Title(), "Price List (excl GST)");
    EXPECT_TRUE(prices.WrapCells());
    EXPECT_EQ(rows(prices), (QList<QStringList>{
                                {"GADG", "Gadget", "ea", "G", "25.00"},
                                {"SVC", "Service hour", "hr", "F", "80.00"},
                                {"WID", "Widget & bracket", "ea", "G", "10.00"},
                            }));
    EXPECT_EQ(prices.Column(3).Caption, "GST Code");

    TRptItemDetails details(f.context());
    EXPECT_EQ(rows(details), (QList<QStringList>{
                                 {"GADG", "Gadget", "25.00"},
                                 {"SVC", "Service hour", "80.00"},
                                 {"WID", "Widget & bracket", "10.00"},
                             }));

    TRptTaxCategories taxes(f.context());
    EXPECT_EQ(taxes.Title(), "GST Category List");
    // The rates are shown as whole percentages, without decimals.
    EXPECT_EQ(rows(taxes), (QList<QStringList>{{"F", "GST Free", "0%"}, {"G", "Goods and Services Tax", "10%"}}));

    TRptTerms terms(f.context());
    EXPECT_EQ(rows(terms), (QList<QStringList>{{"N30", "Thirty days", "Net due in 30 days"}}));

    // These settings are changed last, because the lists above expect the company as it starts
    // out. The title takes the name of the tax from the country and "incl" or "excl" from the
    // inclusive setting.
    f.system.Company().Country = 2;
    f.system.Company().GST_Inclusive = true;
    TRptPriceList uk(f.context());
    EXPECT_EQ(uk.Title(), "Price List (incl VAT)");
}

TEST_F(ReportsTest, ItemSalesByMonthAndTwelveMonthsLessCredits)
{
    TRptItemSales r(f.context(), d24(31, 3));
    EXPECT_EQ(r.Title(), "Item Sales (excl GST)");
    // Columns 2 to 5 are quantities for the month of the report's date, the two months before it
    // and the twelve months together. Columns 6 to 9 are the amounts in the same order.
    EXPECT_EQ(r.Column(2).Caption, "Mar 24  Qty");
    EXPECT_EQ(r.Column(4).Caption, "Jan 24  Qty");
    EXPECT_EQ(r.Column(6).Caption, "Mar 24  Amount");
    // The invoice of March 2023 (twelve months before the as-at month) is
    // outside the twelve months; the one of April 2023 inside.
    EXPECT_EQ(rows(r), (QList<QStringList>{
                           {"GADG", "Gadget", "0", "16", "0", "18", "0.00", "400.00", "0.00", "450.00"},
                           {"SVC", "Service hour", "6", "0", "0", "6", "599.00", "0.00", "0.00", "599.00"},
                           {"WID", "Widget & bracket", "0", "20", "100", "120", "0.00", "200.00", "1000.00",
                            "1200.00"},
                           {"  Credits:", " ", "0", "-2", "0", "-2", "0.00", "-20.00", "0.00", "-20.00"},
                           {"  Total:", " ", "0", "18", "100", "118", "0.00", "180.00", "1000.00", "1180.00"},
                       }));
    const QStringList shown = texts(r);
    // The totals count the items and the credits but not the net row, which would count WID twice.
    // February's quantity is 16 + 20 - 2 = 34, the twelve months' is 18 + 6 + 120 - 2 = 142, and
    // their amount is 450.00 + 599.00 + 1200.00 - 20.00 = 2229.00.
    for (const char* total : {"34", "142", "$580.00 ", "$1,000.00 ", "$2,229.00 "})
        EXPECT_TRUE(shown.contains(QLatin1String(total))) << total;
    EXPECT_EQ(ReportSettings().StandardFont.Size, 6);
    // The credits record names its item; the net row is the two records
    // above and only printed.
    const QList<QStringList> records = csvRecords(r);
    // Three items and one credits record.
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records.at(3), (QStringList{"WID", "Credits", "0", "-2", "0", "-2", "0.00", "-20.00", "0.00", "-20.00"}));
}

TEST(ItemSalesAmounts, ConvertedToTheCompanysTaxSetting)
{
    // The arguments are the amount in cents, the tax rate in thousandths of a percent, whether the
    // amount includes tax and whether the result should. At 10000, or 10%, 220.00 with tax is
    // 200.00 without.
    EXPECT_EQ(AmountForCompany(22000, 10000, true, false), 20000);
    EXPECT_EQ(AmountForCompany(20000, 10000, false, true), 22000);
    // When both settings are the same the amount passes through, whatever the rate.
    EXPECT_EQ(AmountForCompany(20000, 10000, true, true), 20000);
    EXPECT_EQ(AmountForCompany(20000, 0, true, false), 20000);
    EXPECT_EQ(AmountForCompany(1, 12500, true, false), 1);     // 0.888... rounds up
    EXPECT_EQ(AmountForCompany(-1, 12500, true, false), -1);   // and down, away from zero
    EXPECT_EQ(AmountForCompany(10, 15000, false, true), 12);   // 11.5 rounds away from zero
}

TEST_F(ReportsTest, ChartBalancesSpreadWhatIsOpenAndBothTotalsAgree)
{
    TRptChartBalances r(f.context(), d24(31, 3));
    // The debtors' single debit balances the credits of the accounts: 132.00 + 1320.00 + 399.00 =
    // 1851.00.
    EXPECT_EQ(rows(r), (QList<QStringList>{
                           {"", "Debtors", "1851.00", "0.00"},
                           {"2200", "GST Collected", "0.00", "132.00"},
                           {"4000", "Sales", "0.00", "1320.00"},
                           {"4100", "Services", "0.00", "399.00"},
                           {"", "TOTAL", "1851.00", "1851.00"},
                       }));
}

TEST_F(ReportsTest, ChartBalancesOfAZeroTotalInvoiceAndReceiptsAfterTheDate)
{
    // An invoice of nothing has nothing open: no division by its total.
    auto zero = NewRecord<Invoice_Header_Rec>();
    zero->Customer = 1;
    zero->Reference_No = 2000;
    zero->Date = d24(5, 3);
    // The two lines cancel out, so the invoice has lines to share out but a total of 0 to divide
    // by.
    for (Money amount : {Money(5000), Money(-5000)}) {
        auto line = NewRecord<Invoice_Detail_Rec>();
        line->Amount = amount;
        line->Account_Code.assign("4000");
        AddInvoiceLine(*zero, std::move(line));
    }
    f.system.Invoices().Add(std::move(zero));
    // Receipts after the as-at date still count as open at it: invoice 1002
    // was paid 200.00 on 20 March, so on 15 March all of it was open.
    const QList<ChartBalance> balances = ChartBalancesAt(f.system, d24(15, 3));
    ASSERT_EQ(balances.size(), 3);
    EXPECT_EQ(balances[0].code, "2200");
    EXPECT_EQ(balances[1].total, 122000);
    // Account 4100 holds the whole 500.00 of invoice 1002 and the 99.00 of invoice 1006. At 31
    // March the same account shows 399.00, once the 200.00 is paid.
    EXPECT_EQ(balances[2].total, 50000 + 9900);
    // Codes of different lengths: shorter first; blanks go from the code.
    f.system.Invoices().FindByLRN(1)->First_Line->Account_Code.assign("10 00.000");
    const QList<ChartBalance> reordered = ChartBalancesAt(f.system, d24(31, 3));
    ASSERT_EQ(reordered.size(), 4);
    EXPECT_EQ(reordered[0].code, "2200");
    // The account is listed as "1000" but comes last. The order goes by the code as stored, nine
    // characters against four for the others; by the shortened code it would come before 2200.
    EXPECT_EQ(reordered[3].code, "1000");
    EXPECT_EQ(reordered[3].total, 100000);
}

TEST_F(ReportsTest, ChartBalancesTotalWhatTheColumnsHold)
{
    // A discount line makes one account negative: the debtors owe the sum
    // of the accounts, not the sum of their sizes, and the total row adds
    // up each column.
    auto invoice = NewRecord<Invoice_Header_Rec>();
    invoice->Customer = 2;
    invoice->Reference_No = 2001;
    invoice->Date = d24(20, 3);
    // The total is what the two lines come to, 50.00 - 10.00 = 40.00, and all of it is open.
    invoice->Invoice_Total = 4000;
    invoice->Balance = 4000;
    for (const auto& [amount, account] : {std::pair{Money(5000), "4000"}, std::pair{Money(-1000), "4900"}}) {
        auto line = NewRecord<Invoice_Detail_Rec>();
        line->Amount = amount;
        line->Account_Code.assign(account);
        AddInvoiceLine(*invoice, std::move(line));
    }
    f.system.Invoices().Add(std::move(invoice));
    TRptChartBalances r(f.context(), d24(31, 3));
    const QList<QStringList> all = rows(r);
    ASSERT_EQ(all.size(), 6);
    // The debtors rise by 40.00, from 1851.00 to 1891.00. Adding the sizes of the accounts would
    // give 1911.00 instead.
    EXPECT_EQ(all[0], (QStringList{"", "Debtors", "1891.00", "0.00"}));
    // The negative amount stays in the credit column and is not moved to the debit side, so that
    // column still adds up to 1891.00.
    EXPECT_EQ(all[4], (QStringList{"4900", "", "0.00", "-10.00"}));
    EXPECT_EQ(all[5], (QStringList{"", "TOTAL", "1891.00", "1891.00"}));
    // The page prints the negative amount in parentheses, while the row store keeps the minus
    // sign.
    EXPECT_TRUE(texts(r).contains(QStringLiteral("(10.00)")));
}

} // namespace qm::test

namespace qm::test {

// Customers found by number whether their numbers fill a short range (looked
// up in a table) or are spread wide (by hash), the ones around and between
// them not found, and of two customers with one number the later by code.
TEST(CustomerLookupTest, EachCustomerByItsNumberWhereverTheNumbersLie)
{
    struct Case
    {
        const char* what;
        QList<qint32> numbers; // given to customers C0, C1, ... in turn
        // Mostly numbers just outside the range or in its gaps, where a lookup that is off by one
        // would show. Between the two ends of the 32-bit range the distance does not fit in 32
        // bits, so that case also tests how the range is measured.
        QList<qint32> missing;
    };
    const Case cases[] = {
        {"from one", {1, 2, 3}, {0, 4, -1}},
        {"with gaps", {3, 7, 10}, {1, 2, 4, 8, 11}},
        {"spread wide", {5, 6, 1000000}, {0, 7, 999999, 1000001}},
        {"the ends of the range", {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()}, {0, 1, -1}},
        {"below zero", {-3, -2, 4}, {-4, -1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCustomers customers;
        for (int i = 0; i < c.numbers.size(); ++i) {
            auto customer = std::make_unique<TCustomer>();
            customer->Rec.LRN = c.numbers[i];
            customer->Rec.Code.setText(QStringLiteral("C%1").arg(i));
            customer->Rec.Name.setText(QStringLiteral("Name %1").arg(i));
            customers.Add(std::move(customer));
        }
        // The lookup is made once all customers are in the list, and the list stays alive for as
        // long as the lookup is used.
        const CustomerLookup lookup(customers);
        for (int i = 0; i < c.numbers.size(); ++i) {
            const TCustomer* found = lookup.Find(c.numbers[i]);
            // An ASSERT, since the pointer is read on the next line.
            ASSERT_NE(found, nullptr) << c.numbers[i];
            EXPECT_EQ(found->Rec.LRN, c.numbers[i]);
            EXPECT_EQ(lookup.ListText(c.numbers[i]), QStringLiteral("C%1 - Name %1").arg(i));
            // Made once, and the same again.
            EXPECT_EQ(&lookup.ListText(c.numbers[i]), &lookup.ListText(c.numbers[i]));
        }
        for (const qint32 number : c.missing) {
            EXPECT_EQ(lookup.Find(number), nullptr) << number;
            // An unknown number gives an empty text, so a caller need not check with Find() first.
            EXPECT_TRUE(lookup.ListText(number).isEmpty()) << number;
        }
    }

    // The third customer's number decides how the lookup works: with 3 the numbers fill a short
    // range, with 1000000 they are spread wide. The rule for two customers with one number must
    // hold both ways.
    for (const qint32 far : {3, 1000000}) {
        SCOPED_TRACE(far);
        TCustomers customers;
        for (const auto& [code, lrn] : {std::pair{"AAA", 2}, std::pair{"BBB", 2}, std::pair{"CCC", far}}) {
            auto customer = std::make_unique<TCustomer>();
            customer->Rec.LRN = lrn;
            customer->Rec.Code.setText(QLatin1String(code));
            customer->Rec.Name.setText(QStringLiteral("N"));
            customers.Add(std::move(customer));
        }
        const CustomerLookup lookup(customers);
        EXPECT_EQ(lookup.ListText(2), QStringLiteral("BBB - N"));
    }
    // An empty list has no lowest or highest number, and the lookup must still answer. Both
    // temporaries live until the end of this statement, so the list is still there when Find()
    // runs.
    EXPECT_EQ(CustomerLookup(TCustomers()).Find(1), nullptr);
}

} // namespace qm::test
