/*
 * Tests how invoices and statements get their numbers, when statements become invalid, and how
 * ledger entries age into balances. Small helpers put customers, entries and invoices into an
 * in-memory system and hand back raw pointers, which the tests use to look at the same records
 * after a call. Most tests start from a fresh Company, whose customer numbers and session date the
 * expected figures rely on. Bulk results are compared with those of one customer at a time, so the
 * two ways of aging have to agree.
 */
#include "store/balances.h"
#include "common/test_support.h"
#include "store/fake_system_host.h"
#include "store/ledger_list.h"
#include "store/numbering.h"
#include "store/tollis_system.h"

#include "platform/clock.h"
#include "platform/service.h"
#include "core/checks.h"
#include "settings/location_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

#include <vector>

using namespace qm;
using namespace qm::test;

namespace {

using qm::test::d;

// The list takes ownership, so the pointer returned is good only while the customer stays in it.
// The record number is read from Rec.LRN after Add.
TCustomer* addCustomer(TTollisSystem& s, const char* code)
{
    auto c = std::make_unique<TCustomer>();
    c->Rec.Code.setText(QLatin1String(code));
    TCustomer* raw = c.get();
    s.Customers().Add(std::move(c));
    return raw;
}

// The ledger owns the entry; the pointer returned dies with DeleteAndFree. An amount of 0 is
// normal for statements and letters, and for a receipt whose parts are added as details.
Ledger_Rec* post(TTollisSystem& s, qint32 customer, Date date, quint8 type, Money amount, qint32 id = 0,
                 bool voided = false)
{
    auto e = New_Ledger_Rec();
    e->Customer = customer;
    e->Date = date;
    e->Document_Type = type;
    e->Document_ID = id;
    e->Amount = amount;
    e->Voided = voided;
    Ledger_Rec* raw = e.get();
    s.Ledger().Add(std::move(e));
    return raw;
}

// A number of 0 makes a draft, which FinalizeInvoice can number; any other number counts as
// already in use.
Invoice_Header_Rec* addInvoice(TTollisSystem& s, qint32 customer, Date date, qint32 number, Money total)
{
    auto i = New_Invoice_Header_Rec();
    i->Customer = customer;
    i->Date = date;
    i->Reference_No = number;
    i->Invoice_Total = total;
    Invoice_Header_Rec* raw = i.get();
    s.Invoices().Add(std::move(i));
    return raw;
}

// A system with two customers, processing date 15 March 2024 and a recording host. CASHSALE must
// be added first: it has to get record number 1, which is entered as the cash-sale customer and
// used as a literal in several tests. SMITH then gets 2.
struct Company
{
    TTollisSystem system;
    FakeSystemHost host;
    TCustomer* customer;
    Company()
    {
        system.SetHost(&host);
        addCustomer(system, "CASHSALE");
        system.Company().Cash_Sales_Customer_LRN = 1;
        customer = addCustomer(system, "SMITH");
        system.Company().Current_Processing_Date = d(15, 3, 2024);
    }

    // SMITH's opening balance in four parts at 31 March 2024, and a receipt
    // in two parts, one dated after that day: it counts at the as-at date.
    Ledger_Rec* openingBalanceAndSplitReceipt()
    {
        // The 1000 is the whole opening balance. The three parts below take 100, 200 and 300 of
        // it, and the remaining 400 ages as the oldest part.
        Customer_Rec& r = customer->Rec;
        r.Opening_Balance_Date = d(31, 3, 2024);
        r.Opening_Balance = 1000;
        r.Opening_Minus_1_Balance = 100;
        r.Opening_Minus_2_Balance = 200;
        r.Opening_Minus_3_Balance = 300;
        // Posted with amount 0; its two details carry -40 and -60 and age separately, each by its
        // own date.
        Ledger_Rec* receipt = post(system, r.LRN, d(12, 3, 2024), ldReceipt, 0, 1);
        Add_Ledger_Detail_Rec(receipt, d(12, 3, 2024), QString(), -40);
        Add_Ledger_Detail_Rec(receipt, d(5, 4, 2024), QString(), -60);
        return receipt;
    }
};

} // namespace

TEST(Numbering, FinalizeSkipsNumbersInUseAndPostsTheInvoice)
{
    Company c;
    // Holds the last number given out, so the search starts at 101. The imported invoice has that
    // one, which leaves 102.
    c.system.Company().Last_Refce[lrInvoiceNo] = 100;
    addInvoice(c.system, c.customer->Rec.LRN, d(1, 3, 2024), 101, 500); // imported with its own number
    Invoice_Header_Rec* draft = addInvoice(c.system, c.customer->Rec.LRN, d(20, 3, 2024), 0, 1234);
    // Two statements on either side of the limit: the one dated the same day as the invoice must
    // become invalid, the one a day earlier must stay.
    Ledger_Rec* before = post(c.system, c.customer->Rec.LRN, d(20, 3, 2024), ldStatement, 0, 1);
    Ledger_Rec* earlier = post(c.system, c.customer->Rec.LRN, d(19, 3, 2024), ldStatement, 0, 2);

    EXPECT_EQ(FinalizeInvoice(c.system, draft, false), 102);
    EXPECT_EQ(c.system.Company().Last_Refce[lrInvoiceNo], 102);
    EXPECT_EQ(draft->Reference_No, 102);
    EXPECT_EQ(draft->Date, d(20, 3, 2024)); // after the session date: kept

    const Ledger_Rec* entry = c.system.Ledger().FindLRN(ldInvoice, draft->LRN);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Customer, c.customer->Rec.LRN);
    EXPECT_EQ(entry->Date, d(20, 3, 2024));
    EXPECT_EQ(entry->Reference, 102);
    EXPECT_EQ(entry->Amount, 1234);
    ASSERT_EQ(c.host.deliveries.size(), 1u);
    EXPECT_EQ(c.host.deliveries[0].message, WM_LEDGER_CHANGED);
    EXPECT_EQ(c.host.deliveries[0].kind, ckAdded);
    // The broadcast carries the ledger entry itself and not the invoice, so a receiver can find
    // its row by pointer.
    EXPECT_EQ(c.host.deliveries[0].data, entry);

    EXPECT_EQ(c.customer->Rec.Last_Invoice_Date, d(20, 3, 2024));
    EXPECT_EQ(c.customer->Rec.Last_Invoice_Amount, 1234);
    EXPECT_EQ(c.system.Company().Latest_Date, d(20, 3, 2024));
    EXPECT_TRUE(before->Invalid);
    EXPECT_FALSE(earlier->Invalid);
    // The statement of 20 March still counts here although it has just been marked invalid; only
    // from the 21st on is there none.
    EXPECT_FALSE(NoStatementsFrom(c.system.Ledger(), *c.customer, d(20, 3, 2024)));
    EXPECT_TRUE(NoStatementsFrom(c.system.Ledger(), *c.customer, d(21, 3, 2024)));

    // Nothing to do: no header, a numbered one, an unknown customer.
    EXPECT_EQ(FinalizeInvoice(c.system, nullptr, false), 0);
    EXPECT_EQ(FinalizeInvoice(c.system, draft, false), 0);
    Invoice_Header_Rec* stranger = addInvoice(c.system, 99, d(20, 3, 2024), 0, 1);
    EXPECT_EQ(FinalizeInvoice(c.system, stranger, false), 0);
    // The three refused calls must not use up a number, or the sequence would get gaps.
    EXPECT_EQ(c.system.Company().Last_Refce[lrInvoiceNo], 102);
}

// The numbers in use are kept between questions: they must follow every way
// an invoice gets or loses a number.
TEST(Numbering, KeptNumbersFollowTheInvoices)
{
    Company c;
    const qint32 smith = c.customer->Rec.LRN;
    // A reference into the company record: setting it moves the point from which the next search
    // starts.
    qint32& last = c.system.Company().Last_Refce[lrInvoiceNo];
    addInvoice(c.system, smith, d(1, 3, 2024), 1, 10);
    addInvoice(c.system, smith, d(1, 3, 2024), 2, 10);
    EXPECT_EQ(NextInvoiceNumber(c.system.Company(), c.system.Invoices()), 3);

    // Added after the numbers were gathered.
    Invoice_Header_Rec* fifth = addInvoice(c.system, smith, d(1, 3, 2024), 5, 10);
    // Puts the search right before the new number: 5 is taken by the late invoice, so the answer
    // is 6. A set of numbers not updated by the addition would give 5.
    last = 4;
    EXPECT_EQ(NextInvoiceNumber(c.system.Company(), c.system.Invoices()), 6);

    // Taken out of the list: its number is free again.
    c.system.Invoices().DeleteAndFree(fifth);
    EXPECT_EQ(NextInvoiceNumber(c.system.Company(), c.system.Invoices()), 5);

    // A draft in the list numbered by finalising it.
    Invoice_Header_Rec* draft = addInvoice(c.system, smith, d(20, 3, 2024), 0, 10);
    // Asking does not reserve a number: 5 is offered again, and the finalising below receives it.
    EXPECT_EQ(NextInvoiceNumber(c.system.Company(), c.system.Invoices()), 5);
    EXPECT_EQ(FinalizeInvoice(c.system, draft, true), 5);
    // Finalising moves the counter on, which would hide the number from the search. Set back to 4,
    // only the kept numbers can rule out 5.
    last = 4;
    EXPECT_EQ(NextInvoiceNumber(c.system.Company(), c.system.Invoices()), 6);

    // A whole company read afresh.
    c.system.Invoices().FreeAll();
    // The counter is still 4 and no invoice is left, so 5 is free once more.
    EXPECT_EQ(NextInvoiceNumber(c.system.Company(), c.system.Invoices()), 5);
}

// Session date is 15 March and the draft is dated 1 March. Unless the caller keeps the date, the
// draft moves to the 15th and its due date is worked out again: 30 days on is 14 April. Without
// terms, or for the cash-sale customer whatever the terms, it is due the same day.
TEST(Numbering, ABackdatedDraftMovesToTheSessionDateWithANewDueDate)
{
    struct Case
    {
        bool cashSale;
        bool withTerms;
        bool keepDate;
        Date date;
        Date due;
    };
    const Case cases[] = {
        {false, true, false, d(15, 3, 2024), d(14, 4, 2024)}, // 30 days from the session date
        {false, false, false, d(15, 3, 2024), d(15, 3, 2024)},
        {true, true, false, d(15, 3, 2024), d(15, 3, 2024)},
        {false, true, true, d(1, 3, 2024), d(9, 9, 2099)},
    };
    for (const auto& k : cases) {
        Company c;
        auto terms = New_Payment_Terms_Rec();
        terms->Code.setText(QStringLiteral("N30"));
        terms->Due_Day = 30;
        const qint32 termsLRN = c.system.PaymentTerms().Add(std::move(terms));
        Invoice_Header_Rec* draft =
            addInvoice(c.system, k.cashSale ? 1 : c.customer->Rec.LRN, d(1, 3, 2024), 0, 100);
        draft->Payment_Terms = k.withTerms ? termsLRN : 0;
        // A date that no calculation here could give, so a due date left alone is told apart from
        // one worked out anew.
        draft->Due_Date = d(9, 9, 2099);
        // Each case has its own company, so the number given is 1 every time.
        EXPECT_EQ(FinalizeInvoice(c.system, draft, k.keepDate), 1);
        EXPECT_EQ(draft->Date, k.date) << k.cashSale << k.withTerms << k.keepDate;
        EXPECT_EQ(draft->Due_Date, k.due) << k.cashSale << k.withTerms << k.keepDate;
    }
}

TEST(Numbering, StatementNumbersLookAtEveryEntry)
{
    Company c;
    TCustomer* other = addCustomer(c.system, "ZED");
    EXPECT_EQ(NextStatementNumber(c.system.Ledger(), *c.customer), 1);
    // An invoice with document number 1: the next statement is still 1, as only statements count.
    post(c.system, c.customer->Rec.LRN, d(1, 3, 2024), ldInvoice, 100, 1);
    // The other customer's 7 must not raise SMITH's next number, which stays at 1.
    post(c.system, other->Rec.LRN, d(1, 3, 2024), ldStatement, 0, 7);
    EXPECT_EQ(NextStatementNumber(c.system.Ledger(), *c.customer), 1);
    // The customer's only statement is the last entry of the whole ledger.
    post(c.system, c.customer->Rec.LRN, d(2, 3, 2024), ldStatement, 0, 1);
    ASSERT_EQ(c.system.Ledger().Ledger_At(c.system.Ledger().Count() - 1)->Document_Type, ldStatement);
    // Each customer counts separately: SMITH goes from 1 to 2, ZED from 7 to 8.
    EXPECT_EQ(NextStatementNumber(c.system.Ledger(), *c.customer), 2);
    EXPECT_EQ(NextStatementNumber(c.system.Ledger(), *other), 8);
}

TEST(Numbering, StatementsFromADateWhereverTheCustomersEntriesBegin)
{
    // CASHSALE's entries come before SMITH's; the index SMITH's record keeps
    // goes stale as CASHSALE's entries come and go.
    Company c;
    const qint32 cash = c.system.Company().Cash_Sales_Customer_LRN;
    Ledger_Rec* cashEntry = post(c.system, cash, d(1, 3, 2024), ldInvoice, 100, 1);
    // The steps build on one another and must run in this order: each starts from the ledger and
    // the index left by the one before. The entry freed in the fourth is the one posted above, so
    // that step can run only once.
    const struct
    {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"never kept", [] {}},
        {"kept", [] {}},
        {"an entry added before the run", [&] { post(c.system, cash, d(2, 3, 2024), ldInvoice, 100, 2); }},
        {"an entry taken out before the run", [&] {
             c.system.Ledger().DeleteAndFree(cashEntry);
             post(c.system, cash, d(3, 3, 2024), ldInvoice, 100, 3);
             c.system.Ledger().DeleteAndFree(c.system.Ledger().Ledger_At(0));
         }},
        {"kept beyond the ledger", [&] { c.customer->Rec.First_Ledger_Index = c.system.Ledger().Count() + 5; }},
    };
    // SMITH's run begins with a statement.
    post(c.system, c.customer->Rec.LRN, d(1, 1, 2024), ldStatement, 0, 1);
    post(c.system, c.customer->Rec.LRN, d(5, 3, 2024), ldStatement, 0, 2);
    for (const auto& s : steps) {
        s.change();
        std::vector<Ledger_Rec*> statements;
        for (Ledger_Rec* e : c.system.Ledger())
            if (e->Customer == c.customer->Rec.LRN) {
                // Clears the marks of the step before; otherwise the check that both statements
                // become invalid would pass without any work done.
                e->Invalid = false;
                statements.push_back(e);
            }
        ASSERT_EQ(statements.size(), 2u);
        // Saved because DeleteStatementsFrom corrects the index. It is put back below, so that the
        // ledger view meets the same stale value.
        const qint32 kept = c.customer->Rec.First_Ledger_Index;
        EXPECT_FALSE(NoStatementsFrom(c.system.Ledger(), *c.customer, d(1, 1, 2024))) << s.step;
        DeleteStatementsFrom(c.system.Ledger(), c.system.Customers(), *c.customer, d(1, 1, 2024));
        for (const Ledger_Rec* e : statements)
            EXPECT_TRUE(e->Invalid) << s.step << ", statement " << e->Document_ID;
        // Found from the ledger and the customer number alone, without the record's kept index, so
        // it can serve as the measure for it.
        const int first = FirstLedgerIndex(c.system.Ledger(), c.customer->Rec.LRN);
        EXPECT_EQ(c.customer->Rec.First_Ledger_Index, first) << s.step;
        // A ledger view starts from the same index, however stale.
        c.customer->Rec.First_Ledger_Index = kept;
        TCustomerLedgerView view;
        FillCustomerLedgerView(c.system, &view, *c.customer, 0);
        // With flags 0 the view still holds both statements, though they have just been marked
        // invalid.
        EXPECT_EQ(std::vector<Ledger_Rec*>(view.begin(), view.end()), statements) << s.step;
        EXPECT_EQ(c.customer->Rec.First_Ledger_Index, first) << s.step;
    }
}

// Removal takes two steps: DeleteStatementsFrom marks the entries, and DeleteInvalidStatementFiles
// removes the files of marked ones. If the files went first and the company were then not saved,
// it would be read back with valid statements whose files are gone.
TEST(Numbering, StatementFilesGoOnlyOnceTheirInvalidationIsSaved)
{
    qmtest::Locations places;
    places.dirs->SetCurrentFolder(QStringLiteral("0001"));
    Company c;
    Ledger_Rec* stale = post(c.system, c.customer->Rec.LRN, d(20, 3, 2024), ldStatement, 0, 1);
    Ledger_Rec* valid = post(c.system, c.customer->Rec.LRN, d(1, 3, 2024), ldStatement, 0, 2);
    // The path is made from customer, date and document number: customer 2, 20 March 2024 and
    // statement 1 give C00000002/Stmt_20-03-24_1.pdf.
    const QString staleFile = StatementFileName(stale->Customer, stale->Date, stale->Document_ID);
    const QString validFile = StatementFileName(valid->Customer, valid->Date, valid->Document_ID);
    EXPECT_TRUE(staleFile.endsWith(QStringLiteral("/C00000002/Stmt_20-03-24_1.pdf")))
        << staleFile.toStdString();
    qmtest::writeFile(staleFile, "pdf");
    qmtest::writeFile(validFile, "pdf");

    // The limit of 10 March lies between the two statements, so only the one of the 20th is
    // marked.
    DeleteStatementsFrom(c.system.Ledger(), c.system.Customers(), *c.customer, d(10, 3, 2024));
    EXPECT_TRUE(stale->Invalid);
    EXPECT_FALSE(valid->Invalid);
    EXPECT_TRUE(QFile::exists(staleFile)); // the change is not saved yet

    DeleteInvalidStatementFiles(c.system.Ledger());
    EXPECT_FALSE(QFile::exists(staleFile));
    EXPECT_TRUE(QFile::exists(validFile));
    DeleteInvalidStatementFiles(c.system.Ledger()); // a file already gone is no error
}

// Each period includes its end date: an entry of 24 March falls in period 2 and one of the 25th in
// period 3. Everything up to 10 March falls in period 0, which has no lower limit. Credits keep
// their minus sign. Voided entries, quotes, letters, statements and entries after the as-at date
// count nowhere, even with an amount.
TEST(Balances, CountOnlyWhatBalancesCountAtTheirPeriods)
{
    // Seven-day periods at 31 March 2024: B0 10 March, B1 17 March, B2 24 March.
    struct Case
    {
        quint8 type;
        bool voided;
        Date date;
        Money amount;
        // Index into Balances, where 3 is the newest period and 0 the oldest; -1 means that the
        // entry must not count at all.
        int period;
    };
    const Case cases[] = {
        {ldInvoice, false, d(25, 3, 2024), 1000, 3},    {ldInvoice, false, d(24, 3, 2024), 1000, 2},
        {ldCreditNote, false, d(17, 3, 2024), -300, 1}, {ldReceipt, false, d(11, 3, 2024), -400, 1},
        {ldDiscount, false, d(10, 3, 2024), -50, 0},    {3, false, d(31, 3, 2024), 70, 3},
        {ldInvoice, false, d(1, 4, 2024), 1000, -1}, // after the as-at date
        {ldInvoice, true, d(25, 3, 2024), 1000, -1},    {ldQuote, false, d(25, 3, 2024), 1000, -1},
        {ldLetter, false, d(25, 3, 2024), 1000, -1},    {ldStatement, false, d(25, 3, 2024), 1000, -1},
    };
    for (const auto& k : cases) {
        Company c;
        post(c.system, c.customer->Rec.LRN, k.date, k.type, k.amount, 0, k.voided);
        post(c.system, 1, k.date, ldInvoice, 999); // another customer's entry
        TAgedBalances aged;
        UpdateCustomerBalances(c.system, *c.customer, d(31, 3, 2024), aged);
        // All four periods are checked, so an amount that lands in the wrong one, or in two,
        // fails. For period -1 every expected figure is 0.
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(aged.Balances[p], p == k.period ? k.amount : 0)
                << int(k.type) << " " << k.voided << " " << p;
        EXPECT_EQ(aged.Total, k.period >= 0 ? k.amount : 0);
        EXPECT_EQ(aged.Periods[2], d(24, 3, 2024));
    }
}

TEST(Balances, OpeningBalanceDetailsAndTheCustomerFields)
{
    Company c;
    Customer_Rec& r = c.customer->Rec;
    c.openingBalanceAndSplitReceipt();

    RefreshCustomerBalance(c.system, *c.customer, d(31, 3, 2024));
    // The -60 dated 5 April counts at the as-at date, in the newest period: 100 - 60 = 40.
    EXPECT_EQ(r.Current_Balance, 100 - 60);
    EXPECT_EQ(r.Minus_1_Balance, 200);
    // The -40 of 12 March falls between 11 and 17 March: 300 - 40 = 260. With 40, 200 and 400 that
    // makes the 900 below.
    EXPECT_EQ(r.Minus_2_Balance, 300 - 40);
    EXPECT_EQ(r.Minus_3_Balance, 400);
    EXPECT_EQ(r.Total_Balance, 900);
    EXPECT_EQ(r.Aged_Total, 900);

    TAgedBalances aged;
    // An as-at date of 0 is refused with an exception instead of giving balances of zero.
    EXPECT_THROW(UpdateCustomerBalances(c.system, *c.customer, 0, aged), Exception);
}

TEST(Balances, LedgerViewsFollowTheLedgerAndCarryRunningBalances)
{
    Company c;
    const qint32 me = c.customer->Rec.LRN;
    c.customer->Rec.Opening_Balance = 50;
    post(c.system, me, d(1, 3, 2024), ldInvoice, 100, 1);
    post(c.system, me, d(2, 3, 2024), ldLetter, 0, 1);
    post(c.system, me, d(3, 3, 2024), ldInvoice, 70, 2, true);
    post(c.system, me, d(4, 3, 2024), ldStatement, 0, 1);

    TCustomerLedgerView all;
    FillCustomerLedgerView(c.system, &all, *c.customer, 0);
    ASSERT_EQ(all.Count(), 4);
    // The running balance starts from the opening balance: 50 + 100 = 150.
    EXPECT_EQ(all.Ledger_At(0)->Running_Balance, 150);

    // An entry added after the customers were indexed is found all the same.
    Ledger_Rec* late = post(c.system, me, d(5, 3, 2024), ldReceipt, -30, 1);
    // An entry for customer 1, who comes earlier in the ledger; it must neither show in SMITH's
    // view nor spoil the index where SMITH's entries start.
    post(c.system, 1, d(5, 3, 2024), ldInvoice, 5, 9);
    struct Case
    {
        int flags;
        int count;
    };
    // Five entries: each single flag drops one, to 4. With 15 the letter, the voided invoice and
    // the statement all go, leaving the invoice of 100 and the receipt.
    const Case cases[] = {{0, 5}, {lvNoLetters, 4}, {lvNoStatements, 4}, {lvNoVoided, 4}, {15, 2}};
    for (const auto& k : cases) {
        TCustomerLedgerView view;
        FillCustomerLedgerView(c.system, &view, *c.customer, k.flags);
        EXPECT_EQ(view.Count(), k.count) << k.flags;
    }
    // 50 + 100 - 30: the voided 70 adds nothing, and the views filtered above have not changed the
    // result.
    EXPECT_EQ(late->Running_Balance, 120);
    EXPECT_EQ(c.customer->Rec.First_Ledger_Index, FirstLedgerIndex(c.system.Ledger(), me));
    // A customer number without entries gives -1, so test for it before using the result as an
    // index.
    EXPECT_EQ(FirstLedgerIndex(c.system.Ledger(), 42), -1);
    // A null view is accepted; the call only has to come back without failing.
    FillCustomerLedgerView(c.system, nullptr, *c.customer, 0);
}

// The customer screen ages every customer at each new company and date, in
// one walk of the ledger: each customer comes out as aging it alone does,
// running balances and first entries included.
TEST(Balances, EveryCustomerAtOnceAgesAsEachAlone)
{
    Company c;
    TCustomer* jones = addCustomer(c.system, "JONES");
    TCustomer* empty = addCustomer(c.system, "EMPTY");
    Customer_Rec& smith = c.customer->Rec;
    Ledger_Rec* receipt = c.openingBalanceAndSplitReceipt();
    // Voided invoice and quote: if either counted, SMITH's second newest period would be more than
    // 200.
    post(c.system, smith.LRN, d(20, 3, 2024), ldInvoice, 70, 2, true);
    post(c.system, smith.LRN, d(21, 3, 2024), ldQuote, 80, 3);
    const qint32 j = jones->Rec.LRN;
    post(c.system, j, d(20, 3, 2024), ldInvoice, 500, 4);
    post(c.system, j, d(21, 3, 2024), ldLetter, 0, 1);
    post(c.system, j, d(22, 3, 2024), ldStatement, 0, 1);
    Ledger_Rec* future = post(c.system, j, d(1, 4, 2024), ldInvoice, 700, 5);
    post(c.system, 1, d(20, 3, 2024), ldInvoice, 999, 6); // the cash-sale customer's
    // Figures of an earlier date, which the refresh must replace.
    empty->Rec.Total_Balance = empty->Rec.Current_Balance = 12345;
    empty->Rec.First_Ledger_Index = 3;

    RefreshAllBalances(c.system, d(31, 3, 2024));

    struct Expected
    {
        TCustomer* customer;
        Money current, minus1, minus2, minus3;
    };
    // JONES's 500 of 20 March falls in the second newest period; the 700 of 1 April is after the
    // as-at date and missing from all four. EMPTY must end at zero everywhere, its old 12345
    // replaced.
    const Expected expected[] = {
        {c.customer, 100 - 60, 200, 300 - 40, 400}, {jones, 0, 500, 0, 0}, {empty, 0, 0, 0, 0}};
    for (const Expected& e : expected) {
        const Customer_Rec& r = e.customer->Rec;
        const QString code = r.Code.text();
        EXPECT_EQ(r.Current_Balance, e.current) << code.toStdString();
        EXPECT_EQ(r.Minus_1_Balance, e.minus1) << code.toStdString();
        EXPECT_EQ(r.Minus_2_Balance, e.minus2) << code.toStdString();
        EXPECT_EQ(r.Minus_3_Balance, e.minus3) << code.toStdString();
        EXPECT_EQ(r.Total_Balance, e.current + e.minus1 + e.minus2 + e.minus3) << code.toStdString();
        EXPECT_EQ(r.Aged_Total, r.Total_Balance) << code.toStdString();
        EXPECT_EQ(r.First_Ledger_Index, FirstLedgerIndex(c.system.Ledger(), r.LRN)) << code.toStdString();

        // Aged alone, the customer comes out the same.
        TAgedBalances alone;
        UpdateCustomerBalances(c.system, *e.customer, d(31, 3, 2024), alone);
        // The array runs the other way round from the fields: Balances[3] is the current one and
        // Balances[0] the oldest.
        EXPECT_EQ(alone.Balances[3], r.Current_Balance) << code.toStdString();
        EXPECT_EQ(alone.Balances[0], r.Minus_3_Balance) << code.toStdString();
        EXPECT_EQ(alone.Total, r.Aged_Total) << code.toStdString();
    }
    // Entries dated after the as-at date age nowhere, yet run on.
    EXPECT_EQ(future->Running_Balance, 1200);
    // Includes the detail dated after the as-at date: 1000 - 40 - 60 = 900.
    EXPECT_EQ(receipt->Running_Balance, 1000 - 40 - 60);
    TCustomerLedgerView view;
    // Wiped so that the 1200 checked below can only come from filling the view.
    future->Running_Balance = 0;
    FillCustomerLedgerView(c.system, &view, *jones, 0);
    EXPECT_EQ(future->Running_Balance, 1200);
}

// A large company's customers are found and aged on several threads: each
// comes out as aging it alone does. Two customers that share a number (a
// damaged company) share their entries, which keep the running balances of
// the later customer, as aging them in turn leaves them.
TEST(Balances, ALargeCompanyAgesOnThreadsAsEachAlone)
{
    Company c;
    std::vector<TCustomer*> customers;
    for (int i = 0; i < 2600; ++i) {
        // Zero padding makes the order of the codes the order of creation, C00000 to C02599. The
        // digits also sort before the A of CASHSALE, so customer 324 can stand at index 324, as
        // asserted below.
        TCustomer* customer = addCustomer(c.system, qPrintable(QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'))));
        customer->Rec.Opening_Balance_Date = d(1, 1, 2024);
        // A different opening balance for each customer, so that figures mixed up between two of
        // them show.
        customer->Rec.Opening_Balance = i;
        customers.push_back(customer);
        // The first eighth has the most to age, so that its thread is still
        // at work when the next eighth's is well under way.
        const int entries = i < 325 ? 24 : 1 + i % 3;
        // Days run from 1 to 24 and months through March, February and January, so every date
        // exists and several periods are filled. Customer 2 with k = 1 gets 202 on 2 February
        // under number 81. The factor 40 is above the 24 entries at most, so no document number
        // comes twice.
        for (int k = 0; k < entries; ++k)
            post(c.system, customer->Rec.LRN, d(1 + k, 3 - k % 3, 2024), ldInvoice, 100 * (k + 1) + i, i * 40 + k);
    }
    // Two customers next to each other share a number, and so its entries:
    // the earlier is the last customer of the first eighth (which a thread
    // would age last) and the later the first of the second.
    ASSERT_EQ(c.system.Customers().At(324), customers[324]);
    TCustomer* first = customers[324];
    TCustomer* last = customers[325];
    // Done after posting: the entries posted under the second customer's old number now belong to
    // nobody, and both customers share the 24 entries of the first.
    last->Rec.LRN = first->Rec.LRN;
    // Tells the two apart: running balances start from 5000 if the later customer wrote last, from
    // 324 if the earlier did.
    last->Rec.Opening_Balance = 5000;
    const Date asAt = d(31, 3, 2024);

    RefreshAllBalances(c.system, asAt);

    // The shared entries' running balances are the later customer's.
    const Ledger_Rec* shared = c.system.Ledger().At(first->Rec.First_Ledger_Index);
    ASSERT_EQ(shared->Customer, first->Rec.LRN);
    EXPECT_EQ(shared->Running_Balance, 5000 + shared->Amount);

    // Each customer aged alone comes out the same.
    for (TCustomer* customer : customers) {
        const Customer_Rec& r = customer->Rec;
        TAgedBalances alone;
        UpdateCustomerBalances(c.system, *customer, asAt, alone);
        // Stops at the first difference, as one error could otherwise be reported for thousands of
        // customers.
        ASSERT_EQ(r.Current_Balance, alone.Balances[3]) << r.Code.text().toStdString();
        ASSERT_EQ(r.Minus_1_Balance, alone.Balances[2]) << r.Code.text().toStdString();
        ASSERT_EQ(r.Minus_2_Balance, alone.Balances[1]) << r.Code.text().toStdString();
        ASSERT_EQ(r.Minus_3_Balance, alone.Balances[0]) << r.Code.text().toStdString();
        ASSERT_EQ(r.Aged_Total, alone.Total) << r.Code.text().toStdString();
        ASSERT_EQ(r.First_Ledger_Index, FirstLedgerIndex(c.system.Ledger(), r.LRN))
            << r.Code.text().toStdString();
    }
}

TEST(Balances, HistoryWindowStartsAtTheCachedDate)
{
    FixedClock clock(QDate(2023, 5, 31));
    // Declared after the clock it refers to, and so destroyed before it.
    ServiceInstall<Clock> install(clock);
    TTollisSystem s;
    struct Case
    {
        quint8 setting;
        Date start;
    };
    // Settings 1, 2 and 3 go back 3, 6 and 12 months. From 31 May, three months back would be 31
    // February, which runs over to 3 March; six would be 31 November, which becomes 1 December.
    // Settings 0 and 9 give the date value 1.
    const Case cases[] = {{1, d(3, 3, 2023)}, {2, d(1, 12, 2022)}, {3, d(31, 5, 2022)}, {0, 1}, {9, 1}};
    for (const auto& k : cases) {
        SetHistoryPeriod(s, k.setting);
        EXPECT_EQ(HistoryStartDate(s), k.start) << int(k.setting);
    }
    clock.set(QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
    EXPECT_EQ(HistoryStartDate(s), 1); // cached until the setting changes
}

TEST(Balances, PeriodCaptions)
{
    TTollisSystem s;
    // ODPeriodDesc is given no date, so the month names rest on this one; it is the same day that
    // is passed to PeriodName.
    s.Company().Current_Processing_Date = d(15, 3, 2024);
    struct Case
    {
        quint8 setting;
        int period;
        const char* name;
        const char* overdue;
    };
    // Periods count back from 0 to -3, in steps of 7, 14 or 30 days or by calendar month. With 14
    // days, period -1 starts at 1 * 14 + 1 = 15 and ends at 28. Period -3 is open-ended: with 7
    // days it starts at 3 * 7 + 1 = 22 and reads "22+".
    const Case cases[] = {
        {0, 0, "1-7 Days", "Current Due"},         {0, -3, "22+ Days", "22+ Days Overdue"},
        {1, -1, "15-28 Days", "15+ Days Overdue"}, {2, -2, "61-90 Days", "61+ Days Overdue"},
        {3, 0, "Mar 24", "Mar 24+ Overdue"},       {3, -3, "Dec 23+", "Dec 23+ Overdue"},
    };
    for (const auto& k : cases) {
        s.Company().Preferred_Aging_Period = k.setting;
        EXPECT_EQ(PeriodName(s.Company(), k.period, d(15, 3, 2024)), QLatin1String(k.name));
        EXPECT_EQ(ODPeriodDesc(s.Company(), k.period), QLatin1String(k.overdue));
    }
    s.Company().Preferred_Aging_Period = 0;
    // Outside the range the two differ: ODPeriodDesc gives an empty string for 1, while PeriodName
    // throws for -4.
    EXPECT_EQ(ODPeriodDesc(s.Company(), 1), QString());
    try {
        (void)PeriodName(s.Company(), -4, d(15, 3, 2024));
        // Reached only if nothing was thrown; without it the test would pass when the range check
        // is gone.
        ADD_FAILURE();
    } catch (const EmtCheckFailed& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("PeriodName : Index (-4) failed test : Must be between or equal to "
                                 "Pd -3 (-3) and Pd 0 (0)"));
    }
}

TEST(Balances, CustomerFilters)
{
    FixedClock clock(QDate(2024, 3, 31));
    ServiceInstall<Clock> install(clock);
    Company c;
    Customer_Rec& r = c.customer->Rec;
    r.Minus_2_Balance = 10;
    r.Total_Balance = 10;
    // Indexed by filter number, for a customer who owes 10 in Minus_2_Balance and has no invoices.
    // Filter 4 rejects a debt of that age, while 1 to 3 let it through.
    const bool expected[8] = {true, true, true, true, false, true, false, false};
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(CustomerPassesFilter(c.system.Invoices(), *c.customer, p), expected[p]) << p;
    addInvoice(c.system, r.LRN, d(2, 1, 2024), 5, 10); // 89 days before today
    // With an invoice 89 days old, filters 5 and 6 change places: 5 passed while there was no
    // recent invoice, 6 passes now that there is one.
    EXPECT_FALSE(CustomerPassesFilter(c.system.Invoices(), *c.customer, 5));
    EXPECT_TRUE(CustomerPassesFilter(c.system.Invoices(), *c.customer, 6));
    r.Tagged_For_Deletion = true;
    // The tag overrides the balances and the invoices: even filter 0, which let the customer
    // through before, now leaves it out, and only 7 shows it.
    for (int p = 0; p < 7; ++p)
        EXPECT_FALSE(CustomerPassesFilter(c.system.Invoices(), *c.customer, p)) << p;
    EXPECT_TRUE(CustomerPassesFilter(c.system.Invoices(), *c.customer, 7));
}
