/*
 * Tests how a receipt is divided over invoices, credit notes, unallocated money and an opening
 * balance, and what posting it leaves in the books. A test loads a customer into the allocation
 * model, ticks rows or types amounts, and lets the model check the entry and build the posting
 * that PostReceipt carries out. Balances, ledger details and the consistency of the books are then
 * compared. Amounts are in cents; money received is posted to the ledger as a negative amount.
 * After a posting the model must be loaded again to see the new balances.
 */
#include "common/receipt_company.h"
#include "sales/receipt_allocation.h"
#include "store/balances.h"
#include "store/document_void.h"
#include "store/receipt_posting.h"

#include <gtest/gtest.h>

#include <functional>

namespace qm {
namespace {

using test::d;

// Turns the chain of ledger details into one string each, with date, notes and amount, so that a
// whole posting can be compared at once. An entry without details gives an empty list.
QStringList detailsOf(const Ledger_Rec* entry)
{
    QStringList out;
    for (const Ledger_Detail_Rec* l = entry->First_Detail.get(); l; l = l->Next.get())
        out << QStringLiteral("%1 %2 %3").arg(FormatJulDate(l->Date, u"dd/mm/yy"), QString::fromLatin1(l->Notes))
                   .arg(l->Amount);
    return out;
}

// Holds a company and a model working on it, fresh for each test. The usual path is load(), some
// ticks or amounts, then post(fields()).
class AllocationTest : public ::testing::Test
{
  protected:
    test::ReceiptCompany co;
    // Built from co.sys, so it must stay declared after co: members are constructed in the order
    // they are declared.
    ReceiptAllocation model{co.sys};

    // Gives entry fields that pass the checks; a date of 0 stands for 20/02/2024. The receipt
    // number is looked up on each call, so a call made after a posting gets the next free one.
    ReceiptEntryFields fields(const char* code = "ACME", Date date = 0)
    {
        ReceiptEntryFields f;
        f.customerCode = QString::fromLatin1(code);
        f.date = date ? date : d(20, 2, 2024);
        f.number = NextReceiptNumber(co.sys.Company(), co.sys.Receipts());
        return f;
    }

    // Checks, asks nothing, posts: what the screen does once every question
    // has been answered.
    PostedReceipt post(const ReceiptEntryFields& f)
    {
        bool statements = false;
        const auto problem = model.Check(f, statements);
        // A problem is recorded as a failure, but the posting still goes ahead: the fatal ASSERT
        // macros cannot be used in a function that returns a value.
        EXPECT_FALSE(problem) << (problem ? problem->message.toStdString() : std::string());
        return PostReceipt(co.sys, model.Posting(f));
    }

    void load(qint32 customer) { model.Load(&co.customer(customer)); }
};

// The six worked receipts.

TEST_F(AllocationTest, TwoInvoicesPaidInFullWithEquals)
{
    Invoice_Header_Rec* a = co.invoice(co.acme, d(5, 2, 2024), 10000);
    Invoice_Header_Rec* b = co.invoice(co.acme, d(9, 2, 2024), 5000);
    load(co.acme);
    ASSERT_EQ(model.Invoices().size(), 2u);
    model.SetFullyPaid(0, true);
    model.SetFullyPaid(1, true);
    EXPECT_EQ(model.InvoiceTotal(), 15000);
    // Remaining is what was received less what was allotted. Nothing has been received yet, so it
    // is -150.00 until Equals() sets the received amount to match.
    EXPECT_EQ(model.Remaining(), -15000);
    model.Equals();
    EXPECT_EQ(model.Received(), 15000);
    EXPECT_EQ(model.Remaining(), 0);
    EXPECT_EQ(model.QuestionBeforeSave(), ReceiptQuestion::None);

    const ReceiptEntryFields f = fields();
    const PostedReceipt posted = post(f);
    const Receipt_Header_Rec& r = *posted.receipt;
    // Exactly two lines, one for each invoice.
    ASSERT_TRUE(r.First_Line && r.First_Line->Next && !r.First_Line->Next->Next);
    EXPECT_EQ(r.First_Line->Sequence_No, 1);
    EXPECT_EQ(r.First_Line->Next->Sequence_No, 2);
    EXPECT_EQ(posted.receiptEntry->Amount, -15000);
    // The details carry the dates of the invoices they pay, not the 20/02/24 of the receipt.
    EXPECT_EQ(detailsOf(posted.receiptEntry), (QStringList{QStringLiteral("05/02/24 Applied to Invoice 1 -10000"),
                                                           QStringLiteral("09/02/24 Applied to Invoice 2 -5000")}));
    EXPECT_EQ(posted.discountEntry, nullptr);
    EXPECT_EQ(a->Balance, 0);
    EXPECT_EQ(b->Balance, 0);
    EXPECT_EQ(co.sys.Company().Last_Refce[lrReceiptNo], f.number);
    EXPECT_EQ(co.problems(), QString());
}

// 2% of 110.00 is 2.20, which leaves 107.80 to pay, with 8 February as the last discount date.
// Ticking the invoice as paid takes the discount whatever the date, and DiscountLate merely
// reports that the day has passed.
TEST_F(AllocationTest, SettlementDiscountTakenEvenAfterItsLastDate)
{
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 11000, co.twoPercent);
    load(co.acme);
    const InvoiceRow& row = model.Invoices()[0];
    EXPECT_TRUE(row.discountTerms);
    EXPECT_EQ(row.discount, 220);
    EXPECT_EQ(row.DiscountedTotal(), 10780);
    EXPECT_EQ(row.discountDate, d(8, 2, 2024));
    model.SetFullyPaid(0, true);
    EXPECT_TRUE(model.Invoices()[0].applyDiscount);
    EXPECT_EQ(model.Invoices()[0].discountApplied, 220);
    EXPECT_EQ(model.Invoices()[0].amountPaid, 10780);
    // Paid on 20 February, after the last discount date: shown late.
    EXPECT_TRUE(model.Invoices()[0].DiscountLate(d(20, 2, 2024)));
    // The last discount date itself is still in time.
    EXPECT_FALSE(model.Invoices()[0].DiscountLate(d(8, 2, 2024)));
    model.Equals();

    const PostedReceipt posted = post(fields());
    EXPECT_EQ(posted.receipt->Total_Discount_Applied, 220);
    ASSERT_NE(posted.discountEntry, nullptr);
    // The discount gets a ledger entry of its own. With the 107.80 received it makes up the 110.00
    // that brings the invoice to 0.
    EXPECT_EQ(posted.discountEntry->Amount, -220);
    EXPECT_EQ(detailsOf(posted.discountEntry), QStringList{QStringLiteral("01/02/24 Applied to Invoice 1 -220")});
    EXPECT_EQ(inv->Balance, 0);
    EXPECT_EQ(co.problems(), QString());
}

TEST_F(AllocationTest, OverpaymentLeavesUnallocatedMoney)
{
    co.invoice(co.acme, d(5, 2, 2024), 10000);
    co.invoice(co.acme, d(9, 2, 2024), 5000);
    load(co.acme);
    model.ToggleAllPaid();
    model.SetReceived(20000);
    // 200.00 received less the 150.00 of both invoices.
    EXPECT_EQ(model.Remaining(), 5000);
    EXPECT_EQ(model.QuestionBeforeSave(), ReceiptQuestion::UnallocatedPayment);

    const ReceiptEntryFields f = fields();
    const PostedReceipt posted = post(f);
    EXPECT_EQ(posted.receipt->Total_Unallocated, 5000);
    EXPECT_EQ(posted.receipt->Unallocated_Balance, 5000);
    // The entry stands for the whole 200.00. The part that pays no invoice becomes the last
    // detail, under the date of the receipt.
    EXPECT_EQ(posted.receiptEntry->Amount, -20000);
    EXPECT_EQ(detailsOf(posted.receiptEntry).last(),
              QStringLiteral("20/02/24 Unallocated Balance of Receipt %1 -5000").arg(f.number));
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 5000);
    EXPECT_EQ(co.problems(), QString());
}

TEST_F(AllocationTest, UnallocatedMoneyPaysALaterInvoice)
{
    co.invoice(co.acme, d(5, 2, 2024), 15000);
    load(co.acme);
    model.SetFullyPaid(0, true);
    model.SetReceived(20000);
    // Leaves 50.00 unallocated for the second receipt to draw on.
    post(fields());

    co.invoice(co.acme, d(21, 2, 2024), 3000);
    model.SetReceived(0); // the screen clears its entry after a posting
    load(co.acme);
    EXPECT_TRUE(model.UseUnallocatedEnabled());
    EXPECT_EQ(model.UnallocatedLeft(), 5000);
    model.SetUseUnallocated(true);
    model.SetFullyPaid(0, true);
    // Takes no more than the invoice needs: 30.00 of the 50.00, with 20.00 left and nothing to
    // receive.
    EXPECT_EQ(model.Allocated(), 3000);
    EXPECT_EQ(model.UnallocatedLeft(), 2000);
    EXPECT_EQ(model.Received(), 0);
    EXPECT_EQ(model.Remaining(), 0);
    EXPECT_EQ(model.QuestionBeforeSave(), ReceiptQuestion::None);

    const ReceiptEntryFields f = fields("ACME", d(22, 2, 2024));
    const PostedReceipt posted = post(f);
    EXPECT_EQ(posted.receipt->Unallocated_Receipted, 3000);
    // Negative because this receipt uses up money instead of leaving some. Together with the 50.00
    // of the first receipt it gives the 20.00 still available.
    EXPECT_EQ(posted.receipt->Unallocated_Balance, -3000);
    // No new money came in. The detail of -30.00 for the invoice and the one of 30.00 for the
    // unallocated balance cancel out.
    EXPECT_EQ(posted.receiptEntry->Amount, 0);
    EXPECT_EQ(detailsOf(posted.receiptEntry),
              (QStringList{QStringLiteral("21/02/24 Applied to Invoice 2 -3000"),
                           QStringLiteral("22/02/24 Unallocated Balance of Receipt %1 3000").arg(f.number)}));
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 2000);
    EXPECT_EQ(co.problems(), QString());
}

TEST_F(AllocationTest, CreditNoteWorthMoreThanTheInvoiceRefundedOrKept)
{
    for (const bool refund : {true, false}) {
        SCOPED_TRACE(refund ? "refund" : "credit");
        // Each pass needs books of its own, since posting the first answer uses up the invoice and
        // the credit note.
        test::ReceiptCompany books;
        ReceiptAllocation m(books.sys);
        books.invoice(books.acme, d(5, 2, 2024), 5000);
        books.creditNote(books.acme, d(6, 2, 2024), 8000);
        m.Load(&books.customer(books.acme));
        m.SetFullyPaid(0, true);
        m.SetUseCredit(0, true);
        EXPECT_EQ(m.Credited(), 8000);
        // 80.00 of credit less the 50.00 invoice leaves 30.00, which has to go back to the
        // customer or stay on account.
        EXPECT_EQ(m.Remaining(), 3000);
        EXPECT_EQ(m.QuestionBeforeSave(), ReceiptQuestion::RefundOrCredit);
        if (refund) m.AnswerRefund();
        ReceiptEntryFields f;
        f.customerCode = QStringLiteral("ACME");
        f.date = d(20, 2, 2024);
        f.number = 1;
        const PostedReceipt posted = PostReceipt(books.sys, m.Posting(f));
        if (refund) {
            // A refund is money going out, so the received amount is negative and the ledger entry
            // positive. With the other answer nothing is received and the 30.00 stays available.
            EXPECT_EQ(posted.receipt->Total_Amount_Received, -3000);
            EXPECT_EQ(posted.receipt->Total_Unallocated, 0);
            EXPECT_EQ(posted.receiptEntry->Amount, 3000);
        } else {
            EXPECT_EQ(posted.receipt->Total_Amount_Received, 0);
            EXPECT_EQ(posted.receipt->Unallocated_Balance, 3000);
            EXPECT_EQ(AvailableUnallocated(books.sys.Receipts(), books.customer(books.acme)), 3000);
        }
        // The credit note is used up with either answer, because the part that was not needed has
        // moved to the refund or to the account.
        EXPECT_EQ(books.sys.CreditNotes().Credit_Note_Header_At(0)->Balance, 0);
        EXPECT_EQ(books.problems(), QString());
    }
}

TEST_F(AllocationTest, AllUnallocatedMoneyRefunded)
{
    co.invoice(co.acme, d(5, 2, 2024), 15000);
    load(co.acme);
    model.SetFullyPaid(0, true);
    model.SetReceived(20000);
    post(fields());

    model.SetReceived(0);
    load(co.acme);
    model.SetUseUnallocated(true);
    bool statements = false;
    // No invoice is ticked, but using the unallocated money is enough to receipt. The screen has
    // to ask what is meant by it before saving.
    EXPECT_FALSE(model.Check(fields(), statements));
    EXPECT_EQ(model.QuestionBeforeSave(), ReceiptQuestion::RefundAllUnallocated);
    model.AnswerRefundAll();
    // The answer turns the 50.00 on account into a payment out, so the received amount and the
    // allocated one cancel.
    EXPECT_EQ(model.Received(), -5000);
    EXPECT_EQ(model.Allocated(), 5000);
    EXPECT_EQ(model.Remaining(), 0);
    const PostedReceipt posted = PostReceipt(co.sys, model.Posting(fields()));
    EXPECT_EQ(posted.receipt->Total_Amount_Received, -5000);
    EXPECT_EQ(posted.receiptEntry->Amount, 5000);
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 0);
    // The invoice of 150.00, the receipt of 200.00 and the refund of 50.00 come to 0.
    EXPECT_EQ(co.ledgerBalance(co.acme), 0);
    EXPECT_EQ(co.problems(), QString());
}

// The faults the allocation used to have.

// The discount of a full payment never exceeds the balance, so no payment is
// negative and the line stays an invoice line: voiding it gives the discount
// back to the invoice and touches no credit note.
TEST_F(AllocationTest, DiscountLargerThanTheBalanceIsCapped)
{
    Credit_Note_Header_Rec* note = co.creditNote(co.acme, d(1, 2, 2024), 500);
    note->Balance = 500;
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 11000, co.twoPercent);
    // The invoice and the credit note share a record number on purpose. A void that took the line
    // for a credit note line would find this note and change its balance.
    ASSERT_EQ(inv->LRN, note->LRN);
    // A part payment leaves less than the discount owing.
    {
        ReceiptPosting part;
        part.customer = co.acme;
        part.number = 1;
        part.date = d(2, 2, 2024);
        // Pays 109.00 of 110.00, so 1.00 is left while the discount of the terms is 2.20.
        part.received = 10900;
        part.invoices = {{inv->LRN, 10900, 0}};
        PostReceipt(co.sys, part);
    }
    ASSERT_EQ(inv->Balance, 100);
    load(co.acme);
    ASSERT_EQ(model.Invoices().size(), 1u);
    model.SetFullyPaid(0, true);
    const InvoiceRow& row = model.Invoices()[0];
    // The discount is cut to the 1.00 still owing, so the payment becomes 0 and not -1.20.
    EXPECT_EQ(row.discountApplied, 100);
    EXPECT_EQ(row.amountPaid, 0);
    EXPECT_TRUE(row.fullyPaid);
    model.ToggleAllDiscounted(); // all discounted: this row is already
    EXPECT_EQ(model.Invoices()[0].amountPaid, 0);
    model.ToggleAllDiscounted(); // none: the whole balance is paid instead
    EXPECT_EQ(model.Invoices()[0].amountPaid, 100);
    EXPECT_EQ(model.Invoices()[0].discountApplied, 0);
    model.ToggleAllDiscounted();
    EXPECT_EQ(model.Invoices()[0].amountPaid, 0);
    // The discount alone settles it: that is something to receipt.
    bool statements = false;
    EXPECT_FALSE(model.Check(fields(), statements));

    const PostedReceipt posted = post(fields());
    const Receipt_Detail_Rec* line = posted.receipt->First_Line.get();
    ASSERT_NE(line, nullptr);
    // A payment of 0 with a discount must still count as an invoice line, since the void relies on
    // that to find the right document.
    EXPECT_EQ(line->Payment_Amount, 0);
    EXPECT_EQ(line->Discount_Amount, 100);
    EXPECT_TRUE(IsInvoiceLine(*line));
    EXPECT_EQ(inv->Balance, 0);
    EXPECT_EQ(co.problems(), QString());

    TDocumentVoid(co.sys, posted.receipt).Apply({d(1, 3, 2024), QStringLiteral("Voided"), QStringLiteral("x")});
    EXPECT_EQ(inv->Balance, 100);
    EXPECT_EQ(note->Balance, 500);
    EXPECT_EQ(co.problems(), QString());
}

// Typing an amount works out the ticks from it, the reverse of ticking. For the first invoice
// 110.00 less 2.20 is 107.80, so that figure means paid in full with discount, and 110.00 means
// paid in full without it.
TEST_F(AllocationTest, TypedAmountsSetTheTicks)
{
    co.invoice(co.acme, d(1, 2, 2024), 11000, co.twoPercent);
    co.invoice(co.acme, d(1, 2, 2024), 4000);
    load(co.acme);
    struct Case
    {
        int row;
        Money typed;
        bool fullyPaid;
        bool applyDiscount;
        Money amountPaid;
        Money discountApplied;
    };
    // The cases run one after another on the same rows, so each starts from what the last one
    // left. Typing 0 after 40.00 has to take the paid tick away again.
    const Case cases[] = {
        {0, 10780, true, true, 10780, 220}, // the discounted payment takes the discount
        {0, 11000, true, false, 11000, 0},  // the whole balance pays it in full
        {0, 5000, false, false, 5000, 0},   // a part payment
        {1, 4000, true, false, 4000, 0},
        {1, 0, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        model.SetAmountPaid(c.row, c.typed);
        const InvoiceRow& r = model.Invoices()[size_t(c.row)];
        EXPECT_EQ(r.fullyPaid, c.fullyPaid) << c.typed;
        EXPECT_EQ(r.applyDiscount, c.applyDiscount) << c.typed;
        EXPECT_EQ(r.amountPaid, c.amountPaid) << c.typed;
        EXPECT_EQ(r.discountApplied, c.discountApplied) << c.typed;
    }
    // Over a discounted full payment, the whole balance typed is still paid
    // in full.
    model.SetFullyPaid(0, true);
    model.SetAmountPaid(0, 11000);
    EXPECT_TRUE(model.Invoices()[0].fullyPaid);
    EXPECT_EQ(model.Invoices()[0].discountApplied, 0);
}

TEST_F(AllocationTest, TickLogic)
{
    co.invoice(co.acme, d(1, 2, 2024), 11000, co.twoPercent);
    load(co.acme);
    // A discount goes only with a full payment.
    model.SetApplyDiscount(0, true);
    EXPECT_FALSE(model.Invoices()[0].applyDiscount);
    model.SetFullyPaid(0, true);
    // Giving up the discount keeps the invoice fully paid, so the payment rises from 107.80 to the
    // whole 110.00.
    model.SetApplyDiscount(0, false);
    EXPECT_EQ(model.Invoices()[0].amountPaid, 11000);
    EXPECT_EQ(model.Invoices()[0].discountApplied, 0);
    model.SetApplyDiscount(0, true);
    EXPECT_EQ(model.Invoices()[0].amountPaid, 10780);
    // Taking the paid tick away clears the payment and the discount together.
    model.SetFullyPaid(0, false);
    EXPECT_EQ(model.Invoices()[0].amountPaid, 0);
    EXPECT_FALSE(model.Invoices()[0].applyDiscount);
    EXPECT_EQ(model.InvoiceTotal(), 0);
}

// Ticking all credits uses the credit each note has left, as a single tick
// does, not its total.
TEST_F(AllocationTest, AllCreditsUseWhatIsLeftOnEachNote)
{
    co.invoice(co.acme, d(5, 2, 2024), 10000);
    Credit_Note_Header_Rec* used = co.creditNote(co.acme, d(6, 2, 2024), 8000);
    co.creditNote(co.acme, d(7, 2, 2024), 1000);
    {
        ReceiptPosting p;
        p.customer = co.acme;
        p.number = 1;
        p.date = d(8, 2, 2024);
        p.received = -3000; // refunds 30.00 of the first note's credit
        // The posting names the note by its LRN and says how much of it to use, which leaves 50.00
        // of its 80.00.
        p.creditNotes = {{used->LRN, 3000}};
        PostReceipt(co.sys, p);
    }
    load(co.acme);
    ASSERT_EQ(model.Credits().size(), 2u);
    EXPECT_EQ(model.Credits()[0].creditAmount, 8000); // shown: the total
    model.ToggleAllCredits();
    // 50.00 left on the first note and 10.00 on the second. Counting the totals would have given
    // 90.00.
    EXPECT_EQ(model.Credited(), 6000);
    EXPECT_EQ(model.CreditNotesLeft(), 0);
    model.ClearCredit(1);
    EXPECT_EQ(model.Credited(), 5000);
    model.SetFullyPaid(0, true);
    // The invoice of 100.00 less 50.00 of credit leaves 50.00 to receive.
    model.Equals();
    EXPECT_EQ(model.Received(), 5000);
    post(fields());
    EXPECT_EQ(used->Balance, 0);
    EXPECT_EQ(co.problems(), QString());
}

// Changes documents behind the model's back and then refreshes it. Rows whose document is still
// open keep their ticks but take the new balances, the voided invoice drops out and the new credit
// note comes in unticked.
TEST_F(AllocationTest, RefreshKeepsTheTicksOfRowsStillThere)
{
    Invoice_Header_Rec* a = co.invoice(co.acme, d(5, 2, 2024), 10000);
    Invoice_Header_Rec* b = co.invoice(co.acme, d(9, 2, 2024), 5000);
    Credit_Note_Header_Rec* note = co.creditNote(co.acme, d(6, 2, 2024), 2000);
    load(co.acme);
    model.SetFullyPaid(0, true);
    model.SetAmountPaid(1, 1000);
    model.SetUseCredit(0, true);
    model.SetReceived(7777);

    // Elsewhere: a part of the first invoice is paid and the second voided.
    a->Balance = 6000;
    a->Total_Amount_Received = 4000;
    TDocumentVoid(co.sys, b).Apply({d(1, 3, 2024), QStringLiteral("Voided"), QStringLiteral("x")});
    note->Balance = 1500;
    co.creditNote(co.acme, d(7, 2, 2024), 300);
    model.Refresh();

    ASSERT_EQ(model.Invoices().size(), 1u);
    EXPECT_TRUE(model.Invoices()[0].fullyPaid);
    EXPECT_EQ(model.Invoices()[0].amountPaid, 6000); // in full at the new balance
    ASSERT_EQ(model.Credits().size(), 2u);
    EXPECT_TRUE(model.Credits()[0].useCredit);
    // A ticked credit follows what is left on its note, here 15.00 and no longer 20.00.
    EXPECT_EQ(model.Credits()[0].creditAmount, 1500);
    EXPECT_FALSE(model.Credits()[1].useCredit);
    // The received amount was typed by the user, so a refresh leaves it alone even though the
    // allotted sums have changed.
    EXPECT_EQ(model.Received(), 7777);
    // The 10.00 typed for the second invoice went with its row.
    EXPECT_EQ(model.InvoiceTotal(), 6000);
    EXPECT_EQ(model.Credited(), 1500);
}

// First faults the entry fields one at a time, then the amounts held by the model, and compares
// the message and often the field. The table runs while the model has no amounts at all, so its
// cases also show that customer and dates are checked before "Nothing to receipt".
TEST_F(AllocationTest, ChecksInOrder)
{
    co.invoice(co.acme, d(5, 2, 2024), 10000);
    co.creditNote(co.acme, d(6, 2, 2024), 2000);
    co.customer(co.beta).Rec.Opening_Balance_Date = d(1, 2, 2024);
    struct Case
    {
        const char* name;
        std::function<void(ReceiptEntryFields&)> entry;
        ReceiptField field;
        const char* message;
    };
    const Case cases[] = {
        {"no customer", [](ReceiptEntryFields& f) { f.customerCode.clear(); }, ReceiptField::Customer,
         "Please select a customer"},
        {"unknown customer", [](ReceiptEntryFields& f) { f.customerCode = QStringLiteral("ZZZ"); },
         ReceiptField::Customer, "This customer code does not exist"},
        {"too early", [](ReceiptEntryFields& f) { f.date = d(31, 12, 1999); }, ReceiptField::Date,
         "The minimum date allowed is 01/01/2000"},
        {"too late", [](ReceiptEntryFields& f) { f.date = MaxValidDate + 1; }, ReceiptField::Date,
         "The maximum date allowed is 01/12/2999"},
        {"before the opening balance",
         [](ReceiptEntryFields& f) {
             // The opening balance date was given to this customer, so the code has to change
             // along with the date. 31 January is one day too early.
             f.customerCode = QStringLiteral("BETA");
             f.date = d(31, 1, 2024);
         },
         ReceiptField::Date, "You cannot have a receipt date ealier than the opening balance date of 01/02/24"},
        {"nothing", [](ReceiptEntryFields&) {}, ReceiptField::Asker, "Nothing to receipt"},
    };
    load(co.acme);
    for (const Case& c : cases) {
        ReceiptEntryFields f = fields();
        c.entry(f);
        bool statements = false;
        const auto problem = model.Check(f, statements);
        ASSERT_TRUE(problem) << c.name;
        EXPECT_EQ(problem->field, c.field) << c.name;
        EXPECT_EQ(problem->message, QString::fromUtf8(c.message)) << c.name;
    }

    bool statements = false;
    // One cent over the limit.
    model.SetReceived(ReceiptAllocation::MaxReceived + 1);
    EXPECT_EQ(model.Check(fields(), statements)->message, model.TooMuchText());
    EXPECT_EQ(model.TooMuchText(),
              QStringLiteral("You cannot receipt more than $999,999,999,999.99 please split into multiple receipts"));

    model.SetReceived(100);
    ReceiptEntryFields noNumber = fields();
    noNumber.number = 0;
    EXPECT_EQ(model.Check(noNumber, statements)->message, QStringLiteral("Please enter a valid receipt number"));
    // Ticks an invoice of 100.00 while just 1.00 has been received.
    model.SetFullyPaid(0, true);
    EXPECT_EQ(model.Check(fields(), statements)->message,
              QStringLiteral("This payment cannot be applied as it is less than the invoice amount(s)."));
    // One cent more than the balance. The received amount is raised as well, or the shortage would
    // be reported first.
    model.SetAmountPaid(0, 10001);
    model.SetReceived(20000);
    auto over = model.Check(fields(), statements);
    EXPECT_EQ(over->field, ReceiptField::AmountPaid);
    // The problem also names the row, so that the screen can point to the invoice at fault.
    EXPECT_EQ(over->row, 0);
    EXPECT_EQ(over->message,
              QStringLiteral("The amount paid plus the discount allowed cannot be more than the balance to pay"));
    model.SetAmountPaid(0, -100);
    EXPECT_EQ(model.Check(fields(), statements)->message, QStringLiteral("You cannot pay a negative amount"));
    model.SetAmountPaid(0, 0);
    // The 20.00 of credit covers the negative receipt, so nothing is short and the check on the
    // sign is reached.
    model.SetUseCredit(0, true);
    model.SetReceived(-100);
    EXPECT_EQ(model.Check(fields(), statements)->message,
              QStringLiteral("You cannot generate a receipt for a negative amount"));

    // A statement on or after the date is a question, not a failure, and
    // changes nothing.
    Ledger_Rec* statement = co.statement(co.acme, d(25, 2, 2024));
    model.SetReceived(100);
    EXPECT_FALSE(model.Check(fields(), statements));
    EXPECT_TRUE(statements);
    EXPECT_FALSE(statement->Invalid);
}

// An overpaid invoice (balance below 0) the user leaves alone does not stop
// a receipt for the other invoices.
TEST_F(AllocationTest, UntouchedOverpaidInvoiceIsNotChecked)
{
    Invoice_Header_Rec* over = co.invoice(co.acme, d(1, 2, 2024), 1000);
    over->Total_Amount_Received = 1200;
    // 12.00 received for an invoice of 10.00, so the balance is -2.00.
    over->Balance = -200;
    co.invoice(co.acme, d(2, 2, 2024), 5000);
    load(co.acme);
    ASSERT_EQ(model.Invoices().size(), 2u);
    model.SetFullyPaid(1, true);
    model.Equals();
    bool statements = false;
    EXPECT_FALSE(model.Check(fields(), statements));
    // Paying it in full would be a negative payment: refused.
    model.SetFullyPaid(0, true);
    EXPECT_EQ(model.Check(fields(), statements)->message, QStringLiteral("You cannot pay a negative amount"));
}

TEST_F(AllocationTest, CustomerWithoutDocuments)
{
    load(co.beta);
    EXPECT_TRUE(model.Invoices().empty());
    EXPECT_TRUE(model.Credits().empty());
    EXPECT_FALSE(model.UseUnallocatedEnabled());
    bool statements = false;
    // The fields are valid but no money, invoice or credit has been entered.
    EXPECT_EQ(model.Check(fields("BETA"), statements)->message, QStringLiteral("Nothing to receipt"));
    // Money received on account alone is an unallocated payment.
    model.SetReceived(2500);
    EXPECT_FALSE(model.Check(fields("BETA"), statements));
    EXPECT_EQ(model.QuestionBeforeSave(), ReceiptQuestion::UnallocatedPayment);
    PostReceipt(co.sys, model.Posting(fields("BETA")));
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.beta)), 2500);
    EXPECT_EQ(co.problems(), QString());
}

// An opening balance is owed like an invoice: it has a row of its own,
// paid oldest part first, and "Use Unallocated" never shows below 0.
TEST_F(AllocationTest, OpeningBalanceIsPaidLikeAnInvoice)
{
    Customer_Rec& beta = co.customer(co.beta).Rec;
    beta.Opening_Balance_Date = d(15, 2, 2024); // 7-day periods: 8/2, 1/2 and 25/1 before it
    // The three parts make 90.00 of the 100.00, and the remaining 10.00 counts as the oldest. In
    // the details further down the 40.00 appears under 15/02, the 30.00 under 08/02, the 20.00
    // under 01/02 and the rest under 25/01.
    beta.Opening_Minus_1_Balance = 4000;
    beta.Opening_Minus_2_Balance = 3000;
    beta.Opening_Minus_3_Balance = 2000;
    beta.Opening_Balance = 10000; // 1000 older still
    const Date day = d(20, 2, 2024);
    // Works the balances out again for the given day and returns them oldest first, so it must be
    // called after each posting to show the change.
    auto aged = [&] {
        RefreshCustomerBalance(co.sys, co.customer(co.beta), day);
        return QList<Money>{beta.Minus_3_Balance, beta.Minus_2_Balance, beta.Minus_1_Balance, beta.Current_Balance};
    };
    EXPECT_EQ(aged(), (QList<Money>{1000, 2000, 3000, 4000}));
    EXPECT_EQ(co.problems(), QString());

    load(co.beta);
    // What the customer owes does not turn into a negative amount to allocate.
    EXPECT_EQ(model.Available(), 0);
    EXPECT_FALSE(model.UseUnallocatedEnabled());
    ASSERT_EQ(model.Invoices().size(), 1u);
    EXPECT_TRUE(model.Invoices()[0].openingBalance);
    EXPECT_EQ(model.Invoices()[0].date, d(15, 2, 2024));
    EXPECT_EQ(model.Invoices()[0].total, 10000);
    EXPECT_EQ(model.Invoices()[0].balance, 10000);

    // 25.00 pays the oldest 10.00 and 15.00 of the next part.
    model.SetAmountPaid(0, 2500);
    model.Equals();
    EXPECT_EQ(model.Received(), 2500);
    EXPECT_EQ(model.QuestionBeforeSave(), ReceiptQuestion::None);
    const PostedReceipt first = post(fields("BETA", day));
    EXPECT_EQ(detailsOf(first.receiptEntry), (QStringList{QStringLiteral("25/01/24 Applied to Opening Balance -1000"),
                                                         QStringLiteral("01/02/24 Applied to Opening Balance -1500")}));
    // The receipt keeps money paid towards the opening balance in its unallocated balance. The
    // opening balance claims it, so it lowers what is owing to 75.00 and nothing is left to
    // allocate elsewhere.
    EXPECT_EQ(first.receipt->Unallocated_Balance, 2500);
    EXPECT_EQ(OpeningBalanceOwing(co.sys.Receipts(), co.customer(co.beta)), 7500);
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.beta)), 0);
    EXPECT_EQ(aged(), (QList<Money>{0, 500, 3000, 4000}));
    EXPECT_EQ(co.problems(), QString());

    // The rest, with 5.00 more than it owes left on account.
    load(co.beta);
    ASSERT_EQ(model.Invoices().size(), 1u);
    EXPECT_EQ(model.Invoices()[0].balance, 7500);
    model.SetFullyPaid(0, true);
    // 5.00 more than the 75.00 still owed. Since there is some over, the screen has to ask before
    // saving.
    model.SetReceived(8000);
    EXPECT_EQ(model.QuestionBeforeSave(), ReceiptQuestion::UnallocatedPayment);
    const PostedReceipt second = post(fields("BETA", day));
    // Starts with the 5.00 left over from the second oldest part and works towards the newest. The
    // last detail is the surplus, dated like the receipt.
    EXPECT_EQ(detailsOf(second.receiptEntry),
              (QStringList{QStringLiteral("01/02/24 Applied to Opening Balance -500"),
                           QStringLiteral("08/02/24 Applied to Opening Balance -3000"),
                           QStringLiteral("15/02/24 Applied to Opening Balance -4000"),
                           QStringLiteral("20/02/24 Unallocated Balance of Receipt %1 -500").arg(second.receipt->Reference_No)}));
    EXPECT_EQ(OpeningBalanceOwing(co.sys.Receipts(), co.customer(co.beta)), 0);
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.beta)), 500);
    // The surplus shows as a negative current balance, as the customer is now 5.00 in credit.
    EXPECT_EQ(aged(), (QList<Money>{0, 0, 0, -500}));
    load(co.beta);
    EXPECT_TRUE(model.Invoices().empty());
    EXPECT_TRUE(model.UseUnallocatedEnabled());
    EXPECT_EQ(co.problems(), QString());

    // A receipt cannot claim to pay more of it than it owes.
    ReceiptPosting tooMuch;
    tooMuch.customer = co.beta;
    tooMuch.number = NextReceiptNumber(co.sys.Company(), co.sys.Receipts());
    tooMuch.date = day;
    tooMuch.received = 100;
    // Nothing is owing any more, so even 1.00 is refused. The request goes straight to the posting
    // check, without the model.
    tooMuch.openingBalance = 100;
    EXPECT_EQ(ReceiptPostingProblem(co.sys, tooMuch), QStringLiteral("The opening balance does not owe that much"));
}

// With several faults at once, the first check in the order below is the
// one the user sees; each fault mended shows the next.
TEST_F(AllocationTest, SeveralFaultsShowTheFirstInOrder)
{
    co.invoice(co.acme, d(5, 2, 2024), 10000);
    co.creditNote(co.acme, d(6, 2, 2024), 2000);
    co.customer(co.acme).Rec.Opening_Balance_Date = d(1, 2, 2024);
    // Looked up now and used by the receipt below, so that a later step can enter a number already
    // taken.
    const qint32 taken = NextReceiptNumber(co.sys.Company(), co.sys.Receipts());
    {
        ReceiptPosting p;
        p.customer = co.acme;
        p.number = taken;
        p.date = d(10, 2, 2024);
        p.received = 100;
        PostReceipt(co.sys, p);
    }
    load(co.acme);
    // Starts from valid fields and puts in several faults before the first check, with more in the
    // model's amounts.
    ReceiptEntryFields f = fields();
    f.customerCode.clear();
    f.date = d(31, 12, 1999);
    f.number = 0;
    model.SetReceived(ReceiptAllocation::MaxReceived + 1);
    model.SetAmountPaid(0, 10001);

    // Each step holds the message expected now and the change that clears it. Some changes bring
    // in the next fault on purpose: ZZZ replaces the empty customer, and the day after the maximum
    // replaces the one before the minimum.
    const struct
    {
        const char* message;
        std::function<void()> mend;
    } steps[] = {
        {"Please select a customer", [&] { f.customerCode = QStringLiteral("ZZZ"); }},
        {"This customer code does not exist", [&] { f.customerCode = QStringLiteral("ACME"); }},
        {"The minimum date allowed is 01/01/2000", [&] { f.date = MaxValidDate + 1; }},
        {"The maximum date allowed is 01/12/2999", [&] { f.date = d(31, 1, 2024); }},
        {"You cannot have a receipt date ealier than the opening balance date of 01/02/24",
         [&] { f.date = d(20, 2, 2024); }},
        {"You cannot receipt more than $999,999,999,999.99 please split into multiple receipts",
         [&] { model.SetReceived(100); }},
        {"Please enter a valid receipt number", [&] { f.number = taken; }},
        {"This receipt number has already been used",
         [&] { f.number = NextReceiptNumber(co.sys.Company(), co.sys.Receipts()); }},
        {"This payment cannot be applied as it is less than the invoice amount(s).", [&] { model.SetReceived(20000); }},
        {"The amount paid plus the discount allowed cannot be more than the balance to pay",
         [&] {
             // A payment of -1.00 against -0.50 received is not short, so the check on the
             // negative payment is the first to fail.
             model.SetAmountPaid(0, -100);
             model.SetReceived(-50);
         }},
        {"You cannot pay a negative amount",
         [&] {
             model.SetAmountPaid(0, 0);
             model.SetUseCredit(0, true); // 20.00 of credit: nothing is short
         }},
        {"You cannot generate a receipt for a negative amount", [&] { model.SetReceived(100); }},
    };
    for (const auto& step : steps) {
        bool statements = false;
        const auto problem = model.Check(f, statements);
        // The mending comes after the check, so a wrong message means the order has changed.
        // Stopping here also protects the dereference in the next line.
        ASSERT_TRUE(problem) << step.message;
        EXPECT_EQ(problem->message, QString::fromUtf8(step.message));
        step.mend();
    }
    bool statements = false;
    EXPECT_FALSE(model.Check(f, statements));

    // Nothing to receipt comes before the receipt number.
    model.ClearCredit(0);
    model.SetReceived(0);
    f.number = 0;
    EXPECT_EQ(model.Check(f, statements)->message, QStringLiteral("Nothing to receipt"));
}

// A credit note partly used already offers only what is left of it, and a
// receipt cannot use more than that, whatever its total.
TEST_F(AllocationTest, PartlyUsedCreditNoteCannotBeOverUsed)
{
    co.invoice(co.acme, d(5, 2, 2024), 10000);
    Credit_Note_Header_Rec* note = co.creditNote(co.acme, d(6, 2, 2024), 8000);
    {
        ReceiptPosting p;
        p.customer = co.acme;
        p.number = NextReceiptNumber(co.sys.Company(), co.sys.Receipts());
        p.date = d(8, 2, 2024);
        // A receipt of -30.00 pays the customer out, and the same amount of credit is used to
        // cover it.
        p.received = -3000; // 30.00 of it refunded
        p.creditNotes = {{note->LRN, 3000}};
        PostReceipt(co.sys, p);
    }
    ASSERT_EQ(note->Balance, 5000);
    load(co.acme);
    model.SetUseCredit(0, true);
    EXPECT_EQ(model.Credited(), 5000);
    model.SetFullyPaid(0, true);
    model.Equals();
    // A copy of what the model would post, so that it can be altered below without changing the
    // model's own entry.
    ReceiptPosting p = model.Posting(fields());
    ASSERT_EQ(p.creditNotes.size(), 1u);
    EXPECT_EQ(p.creditNotes[0].credit, 5000);
    // Asking for its total is refused, and so is a cent over its balance.
    for (const Money credit : {Money(8000), Money(5001)}) {
        p.creditNotes[0].credit = credit;
        // Just reports the problem and posts nothing, so the note still has its 50.00 for the
        // receipt that follows.
        EXPECT_EQ(ReceiptPostingProblem(co.sys, p), QStringLiteral("Credit note 1 does not hold that much credit."));
    }
    // Built anew from the model, which still asks for 50.00 of credit and 50.00 in money for the
    // invoice of 100.00.
    post(fields());
    EXPECT_EQ(note->Balance, 0);
    EXPECT_EQ(co.problems(), QString());
}

} // namespace
} // namespace qm
