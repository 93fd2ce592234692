/*
 * Exercises receipt posting from start to finish on a small company built anew by each test that
 * needs one. A ReceiptPosting describes the money received and what it pays: invoices, credit
 * notes, the opening balance. PostReceipt either refuses it with a message, leaving the company's
 * bytes unchanged, or writes the receipt, its ledger entries and the new balances. The tests then
 * read those records directly, and several post a series of receipts in which each result depends
 * on the ones before.
 */
#include "common/receipt_company.h"
#include "store/aging.h"
#include "store/receipt_posting.h"
#include "store/receipt_rules.h"

#include <QList>
#include <gtest/gtest.h>

#include <utility>

namespace qm {
namespace {

using test::d;
using test::ReceiptCompany;

TEST(ReceiptLines, KindFollowsTheAmounts)
{
    struct Case
    {
        Money payment;
        Money discount;
        bool invoiceLine;
        bool creditLine;
    };
    // The sign of the amounts decides: a positive payment or discount makes an invoice line, a
    // negative payment a credit note line, and a line with both at zero is neither.
    const Case cases[] = {
        {10000, 0, true, false}, {10780, 220, true, false}, {0, 220, true, false}, // settled by the discount alone
        {-8000, 0, false, true}, {0, 0, false, false},
    };
    for (const Case& c : cases) {
        Receipt_Detail_Rec line;
        line.Payment_Amount = c.payment;
        line.Discount_Amount = c.discount;
        EXPECT_EQ(IsInvoiceLine(line), c.invoiceLine) << c.payment << " " << c.discount;
        EXPECT_EQ(IsCreditNoteLine(line), c.creditLine) << c.payment << " " << c.discount;
    }
}

TEST(ReceiptNumbers, FirstFreeSkipsNumbersInUse)
{
    ReceiptCompany co;
    EXPECT_EQ(NextReceiptNumber(co.sys.Company(), co.sys.Receipts()), 1);
    co.cashSale(d(1, 2, 2024), 1000); // receipt 1
    co.cashSale(d(1, 2, 2024), 1000); // receipt 2
    // With the counter back at 0 the search starts at 1, finds 1 and 2 taken and stops at 3.
    co.sys.Company().Last_Refce[lrReceiptNo] = 0;
    EXPECT_EQ(NextReceiptNumber(co.sys.Company(), co.sys.Receipts()), 3);
    // The search starts after the counter, so free numbers below it, such as 3, are not offered.
    co.sys.Company().Last_Refce[lrReceiptNo] = 7;
    EXPECT_EQ(NextReceiptNumber(co.sys.Company(), co.sys.Receipts()), 8);
}

TEST(ReceiptPosting, PaysInvoicesAndWritesTheLedger)
{
    ReceiptCompany co;
    Invoice_Header_Rec* a = co.invoice(co.acme, d(5, 2, 2024), 10000);
    Invoice_Header_Rec* b = co.invoice(co.acme, d(9, 2, 2024), 5000, co.twoPercent);
    ReceiptPosting p;
    p.customer = co.acme;
    p.number = 12;
    p.date = d(20, 2, 2024);
    p.notes = QStringLiteral("Paid at the counter");
    p.paymentMethod = pmCheque;
    p.bank = QStringLiteral("Westpac");
    p.branch = QStringLiteral("Manly");
    p.accountNumber = QStringLiteral("123-456");
    p.chequeNumber = QStringLiteral("000777");
    p.received = 14900;
    // The payments, 10000 and 4900, use up the 14900 received, so nothing stays unallocated. The
    // second invoice is closed by 4900 plus its discount of 100, which is 2 percent of 5000.
    p.invoices = {{a->LRN, 10000, 0}, {b->LRN, 4900, 100}};

    const PostedReceipt posted = PostReceipt(co.sys, p);
    // A fatal check, because the next line dereferences the receipt.
    ASSERT_NE(posted.receipt, nullptr);
    const Receipt_Header_Rec& r = *posted.receipt;
    EXPECT_EQ(r.Reference_No, 12);
    EXPECT_EQ(r.Total_Amount_Received, 14900);
    EXPECT_EQ(r.Total_Discount_Applied, 100);
    EXPECT_EQ(r.Total_Unallocated, 0);
    EXPECT_EQ(r.Unallocated_Balance, 0);
    EXPECT_EQ(r.Notes, "Paid at the counter");
    EXPECT_EQ(r.Cheque_Number.text(), QStringLiteral("000777"));
    ASSERT_TRUE(r.First_Line && r.First_Line->Next);
    EXPECT_EQ(r.First_Line->Sequence_No, 1);
    EXPECT_EQ(r.First_Line->Next->Sequence_No, 2);
    EXPECT_EQ(r.First_Line->Next->Discount_Amount, 100);

    // Ledger amounts that reduce what the customer owes are negative. The discount has an entry of
    // its own, so the two entries, -14900 and -100, together clear the 15000 invoiced.
    EXPECT_EQ(posted.receiptEntry->Amount, -14900);
    EXPECT_EQ(posted.receiptEntry->Document_ID, r.LRN);
    ASSERT_NE(posted.discountEntry, nullptr);
    EXPECT_EQ(posted.discountEntry->Document_Type, ldDiscount);
    EXPECT_EQ(posted.discountEntry->Amount, -100);
    EXPECT_EQ(a->Balance, 0);
    EXPECT_EQ(b->Balance, 0);
    EXPECT_EQ(b->Total_Discount_Applied, 100);
    // The number came from the caller, yet it still moves the counter, from which
    // NextReceiptNumber continues.
    EXPECT_EQ(co.sys.Company().Last_Refce[lrReceiptNo], 12);
    // A cheque's drawer is remembered for the customer's next receipt.
    const Customer_Rec& c = co.customer(co.acme).Rec;
    EXPECT_EQ(c.Bank_Name.text(), QStringLiteral("Westpac"));
    EXPECT_EQ(c.Account_Number.text(), QStringLiteral("123-456"));
    EXPECT_EQ(c.Last_Receipt_Amount, 14900);
    EXPECT_EQ(c.Last_Receipt_Date, d(20, 2, 2024));
    EXPECT_EQ(co.problems(), QString());
}

TEST(ReceiptPosting, InvalidatesStatementsFromItsDateOnly)
{
    ReceiptCompany co;
    Invoice_Header_Rec* a = co.invoice(co.acme, d(5, 2, 2024), 10000);
    Ledger_Rec* before = co.statement(co.acme, d(10, 2, 2024));
    Ledger_Rec* after = co.statement(co.acme, d(25, 2, 2024));
    ReceiptPosting p;
    p.customer = co.acme;
    p.number = 1;
    p.date = d(20, 2, 2024);
    p.received = 10000;
    p.invoices = {{a->LRN, 10000, 0}};
    PostReceipt(co.sys, p);
    // The receipt is dated 20 February, so the statement of the 10th still holds while that of the
    // 25th lacks the payment. Both pointers are read after posting, so the test relies on posting
    // leaving existing ledger records where they are.
    EXPECT_FALSE(before->Invalid);
    EXPECT_TRUE(after->Invalid);
}

// Every bad reference is found before anything changes.
TEST(ReceiptPosting, RefusedPostingLeavesTheCompanyAsItWas)
{
    ReceiptCompany co;
    Invoice_Header_Rec* a = co.invoice(co.acme, d(5, 2, 2024), 10000);
    Invoice_Header_Rec* other = co.invoice(co.beta, d(5, 2, 2024), 3000);
    Credit_Note_Header_Rec* note = co.creditNote(co.acme, d(6, 2, 2024), 2000);
    co.cashSale(d(1, 2, 2024), 500); // receipt number 1 is taken
    // Taken after all the set-up, since any later change to the company would make the comparisons
    // below fail.
    const QByteArray before = co.bytes();

    // A posting that would be accepted: 8000 in money and 2000 in credit cover the invoice of
    // 10000. Each case spoils a fresh copy in one respect.
    auto good = [&] {
        ReceiptPosting p;
        p.customer = co.acme;
        p.number = 5;
        p.date = d(20, 2, 2024);
        p.received = 8000;
        p.invoices = {{a->LRN, 10000, 0}};
        p.creditNotes = {{note->LRN, 2000}};
        return p;
    };
    struct Case
    {
        const char* name;
        std::function<void(ReceiptPosting&)> spoil;
        const char* message;
    };
    // Limits are tried one unit over: a discount of 1 on a fully paid invoice, or 2001 from a note
    // of 2000. A repeated invoice is refused even when its second line pays 0. Some rows also
    // upset the total, such as 100 more paid to an unknown invoice, and the message pins which
    // problem is reported.
    const Case cases[] = {
        {"unknown customer", [](ReceiptPosting& p) { p.customer = 99; }, "This customer code does not exist"},
        {"number taken", [](ReceiptPosting& p) { p.number = 1; }, "This receipt number has already been used"},
        {"no number", [](ReceiptPosting& p) { p.number = 0; }, "Please enter a valid receipt number"},
        {"unknown invoice", [](ReceiptPosting& p) { p.invoices.push_back({77, 100, 0}); },
         "An invoice paid by this receipt no longer exists."},
        {"other customer's invoice", [&](ReceiptPosting& p) { p.invoices.push_back({other->LRN, 100, 0}); },
         "Invoice 2 belongs to another customer."},
        {"negative payment", [](ReceiptPosting& p) { p.invoices[0].payment = -100; },
         "You cannot pay a negative amount"},
        {"more than the balance", [](ReceiptPosting& p) { p.invoices[0].discount = 1; },
         "The amount paid plus the discount allowed cannot be more than the balance to pay"},
        {"paid twice", [&](ReceiptPosting& p) { p.invoices.push_back({a->LRN, 0, 0}); },
         "Invoice 1 is paid twice by this receipt."},
        {"too much credit", [](ReceiptPosting& p) { p.creditNotes[0].credit = 2001; },
         "Credit note 1 does not hold that much credit."},
        {"unknown credit note", [](ReceiptPosting& p) { p.creditNotes[0].creditNote = 42; },
         "A credit note used by this receipt no longer exists."},
        {"unallocated money it does not have", [](ReceiptPosting& p) { p.allocated = 100; },
         "The customer does not have that much unallocated money"},
    };
    for (const Case& c : cases) {
        ReceiptPosting p = good();
        c.spoil(p);
        EXPECT_EQ(test::messageOf([&] { PostReceipt(co.sys, p); }), QString::fromUtf8(c.message)) << c.name;
        // The cases share one company, so a change left by one refused posting would also reach
        // the cases after it.
        EXPECT_EQ(co.bytes(), before) << c.name;
    }
    // Shows that the unspoiled posting has no problem, so each refusal above came from what its
    // case changed. An empty string means the posting is acceptable.
    EXPECT_EQ(ReceiptPostingProblem(co.sys, good()), QString());
}

TEST(ReceiptPosting, AvailableUnallocatedCountsTheOpeningBalance)
{
    ReceiptCompany co;
    co.invoice(co.acme, d(5, 2, 2024), 1000);
    ReceiptPosting p;
    p.customer = co.acme;
    p.number = 1;
    p.date = d(20, 2, 2024);
    p.received = 5000; // 4000 more than it pays
    p.invoices = {{co.sys.Invoices().Invoice_Header_At(0)->LRN, 1000, 0}};
    PostReceipt(co.sys, p);
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 4000);
    Customer_Rec& c = co.customer(co.acme).Rec;
    c.Opening_Balance_Date = d(1, 1, 2024);
    c.Opening_Balance = 1500;
    // The opening balance is taken off the unallocated money: 4000 less 1500 leaves 2500.
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 2500);
}

TEST(ReceiptPosting, WhatAReceiptPaidOfTheOpeningBalanceIsReadFromItsLedgerEntry)
{
    ReceiptCompany co;
    Customer_Rec& c = co.customer(co.acme).Rec;
    c.Opening_Balance_Date = d(1, 1, 2024);
    c.Opening_Balance = 25000;
    Invoice_Header_Rec* first = co.invoice(co.acme, d(5, 2, 2024), 251040);
    ReceiptPosting p;
    p.customer = co.acme;
    p.number = 1;
    p.date = d(20, 2, 2024);
    p.received = 100000;
    p.invoices = {{first->LRN, 75000, 0}};
    // The 100000 received splits into 75000 for the invoice and 25000 for the opening balance,
    // leaving nothing over.
    p.openingBalance = 25000;
    const PostedReceipt paying = PostReceipt(co.sys, p);
    // Money left unallocated after that is credit, not a payment.
    ReceiptPosting q;
    q.customer = co.acme;
    q.number = 2;
    q.date = d(21, 2, 2024);
    q.received = 4000;
    const PostedReceipt crediting = PostReceipt(co.sys, q);

    EXPECT_EQ(paying.receipt->Unallocated_Balance, 25000); // the stored form keeps it among the unallocated
    EXPECT_EQ(ReceiptOpeningBalancePaid(co.sys.Ledger(), *paying.receipt), 25000);
    // This receipt also holds unallocated money, so the receipt's balance alone cannot tell a
    // payment of the opening balance from credit; the ledger entry can.
    EXPECT_EQ(ReceiptOpeningBalancePaid(co.sys.Ledger(), *crediting.receipt), 0);
    // Receipts that paid none of the opening balance are left out of the result, not listed with
    // 0.
    EXPECT_EQ(OpeningBalancePayments(co.sys.Ledger()), (QHash<qint32, Money>{{paying.receipt->LRN, 25000}}));
    EXPECT_EQ(OpeningBalanceOwing(co.sys.Receipts(), co.customer(co.acme)), 0);
    // The two receipts hold 25000 and 4000 unallocated; taking off the opening balance of 25000
    // leaves the 4000 of real credit.
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 4000);
    // The ledger still owes the rest of the invoice and the credit.
    RefreshCustomerBalance(co.sys, co.customer(co.acme), d(21, 2, 2024));
    // Comes to 172040: the 176040 still due on the invoice less the credit of 4000.
    EXPECT_EQ(c.Total_Balance, 25000 + 251040 - 100000 - 4000);

    // A voided receipt paid nothing.
    paying.receiptEntry->Voided = true;
    EXPECT_EQ(OpeningBalancePaidBy(*paying.receiptEntry), 0);
    EXPECT_TRUE(OpeningBalancePayments(co.sys.Ledger()).isEmpty());
    // The entry and the receipt each carry their own mark of being voided. Clearing the entry's
    // mark makes the last check depend on the receipt's date alone.
    paying.receiptEntry->Voided = false;
    paying.receipt->DateVoided = d(22, 2, 2024);
    EXPECT_EQ(ReceiptOpeningBalancePaid(co.sys.Ledger(), *paying.receipt), 0);
}

// What is left of a credit note after one receipt used part of it is all a
// later receipt may take from it.
TEST(ReceiptPosting, APartlyUsedCreditNoteGivesOnlyWhatIsLeft)
{
    ReceiptCompany co;
    Credit_Note_Header_Rec* note = co.creditNote(co.acme, d(6, 2, 2024), 2000);
    Invoice_Header_Rec* first = co.invoice(co.acme, d(8, 2, 2024), 1200);
    Invoice_Header_Rec* second = co.invoice(co.acme, d(9, 2, 2024), 5000);
    // No money is received, so the credit note alone pays the invoice, with the payment equal to
    // the credit taken.
    auto usingCredit = [&](qint32 number, Invoice_Header_Rec* invoice, Money credit) {
        ReceiptPosting p;
        p.customer = co.acme;
        p.number = number;
        p.date = d(20, 2, 2024);
        p.invoices = {{invoice->LRN, credit, 0}};
        p.creditNotes = {{note->LRN, credit}};
        return p;
    };
    PostReceipt(co.sys, usingCredit(1, first, 1200));
    EXPECT_EQ(note->Balance, 800);

    const QByteArray before = co.bytes();
    // One more than the 800 left, the amount already used, and the note's full original amount.
    // The last two would pass if the limit were the original 2000 and not the balance. The second
    // invoice owes 5000, so it is never what limits the credit.
    for (const Money tooMuch : {Money(801), Money(1200), Money(2000)}) {
        EXPECT_EQ(test::messageOf([&] { PostReceipt(co.sys, usingCredit(2, second, tooMuch)); }),
                  QStringLiteral("Credit note 1 does not hold that much credit."))
            << tooMuch;
        EXPECT_EQ(co.bytes(), before) << tooMuch;
    }
    PostReceipt(co.sys, usingCredit(2, second, 800));
    EXPECT_EQ(note->Balance, 0);
    EXPECT_EQ(second->Balance, 4200);
    // A used-up note refuses even 1. Asking for the problem alone posts nothing, so the company
    // stays fit for the final check.
    EXPECT_EQ(ReceiptPostingProblem(co.sys, usingCredit(3, second, 1)),
              QStringLiteral("Credit note 1 does not hold that much credit."));
    EXPECT_EQ(co.problems(), QString());
}

// Receipts pay the opening balance down; none pays more than is left of it.
TEST(ReceiptPosting, TheOpeningBalanceTakesNoMoreThanItStillOwes)
{
    ReceiptCompany co;
    Customer_Rec& c = co.customer(co.acme).Rec;
    c.Opening_Balance_Date = d(1, 1, 2024);
    c.Opening_Balance = 25000;
    // The whole amount received goes to the opening balance, so the amount owed is the only limit
    // being tested. Each receipt is dated a day after the one numbered before it.
    auto paying = [&](qint32 number, Money amount) {
        ReceiptPosting p;
        p.customer = co.acme;
        p.number = number;
        p.date = d(10 + number, 2, 2024);
        p.received = amount;
        p.openingBalance = amount;
        return p;
    };
    const QByteArray fresh = co.bytes();
    EXPECT_EQ(test::messageOf([&] { PostReceipt(co.sys, paying(1, 25001)); }),
              QStringLiteral("The opening balance does not owe that much"));
    EXPECT_EQ(co.bytes(), fresh);

    PostReceipt(co.sys, paying(1, 15000));
    EXPECT_EQ(OpeningBalanceOwing(co.sys.Receipts(), co.customer(co.acme)), 10000);
    const QByteArray before = co.bytes();
    // The first receipt leaves 10000. The 15000 and 25000 are within the original balance, so they
    // are refused only if earlier payments are counted.
    for (const Money tooMuch : {Money(10001), Money(15000), Money(25000)}) {
        EXPECT_EQ(test::messageOf([&] { PostReceipt(co.sys, paying(2, tooMuch)); }),
                  QStringLiteral("The opening balance does not owe that much"))
            << tooMuch;
        EXPECT_EQ(co.bytes(), before) << tooMuch;
    }
    PostReceipt(co.sys, paying(2, 10000));
    EXPECT_EQ(OpeningBalanceOwing(co.sys.Receipts(), co.customer(co.acme)), 0);
    EXPECT_EQ(ReceiptPostingProblem(co.sys, paying(3, 1)), QStringLiteral("The opening balance does not owe that much"));
    EXPECT_EQ(co.problems(), QString());
}

// An opening balance in parts of different ages: each receipt pays the oldest
// part not yet paid, so a part paid once is never paid again.
TEST(ReceiptPosting, EachPartOfTheOpeningBalanceIsPaidOnce)
{
    ReceiptCompany co;
    Customer_Rec& c = co.customer(co.acme).Rec;
    c.Opening_Balance_Date = d(31, 1, 2024);
    // This is the total, and the two older parts are contained in it: 30000 less 10000 and 10000
    // leaves 10000 for the latest part.
    c.Opening_Balance = 30000;
    c.Opening_Minus_1_Balance = 10000;
    c.Opening_Minus_2_Balance = 10000;
    OpeningBalancePart parts[4];
    // The dates of the parts depend on the company's aging period, so they are computed here and
    // not written out.
    OpeningBalanceParts(co.sys.Company().Preferred_Aging_Period,
                        {c.Opening_Balance_Date, c.Opening_Balance, c.Opening_Minus_1_Balance,
                         c.Opening_Minus_2_Balance, c.Opening_Minus_3_Balance},
                        parts);
    const Date oldest = parts[0].date;
    const Date middle = parts[2].date;
    const Date latest = parts[3].date;
    // If two parts shared a date, the details below could not show which of them was paid.
    ASSERT_LT(oldest, middle);
    ASSERT_LT(middle, latest);

    // Each receipt's share of the opening balance, by the date it is aged at.
    auto applied = [&](qint32 number, Money amount) {
        ReceiptPosting p;
        p.customer = co.acme;
        p.number = number;
        p.date = d(10 + number, 2, 2024);
        p.received = amount;
        p.openingBalance = amount;
        const PostedReceipt posted = PostReceipt(co.sys, p);
        QList<std::pair<Date, Money>> details;
        for (const Ledger_Detail_Rec* at = posted.receiptEntry->First_Detail.get(); at; at = at->Next.get())
            details.append({at->Date, at->Amount});
        return details;
    };
    using Details = QList<std::pair<Date, Money>>;
    EXPECT_EQ(applied(1, 10000), (Details{{oldest, -10000}}));
    // With the oldest part gone, 15000 clears the middle part and takes 5000 of the latest; the
    // third receipt pays the other 5000. The details add up to the full 30000.
    EXPECT_EQ(applied(2, 15000), (Details{{middle, -10000}, {latest, -5000}}));
    EXPECT_EQ(applied(3, 5000), (Details{{latest, -5000}}));
    EXPECT_EQ(OpeningBalanceOwing(co.sys.Receipts(), co.customer(co.acme)), 0);
    EXPECT_EQ(co.problems(), QString());
}

} // namespace
} // namespace qm
