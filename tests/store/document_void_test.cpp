/*
 * Posts invoices, credit notes, receipts and cash sales into a small test company, voids them
 * through TDocumentVoid and checks what the books hold afterwards. A TDocumentVoid is built on a
 * record or its ledger entry, can be asked for its caption, the affected documents and a refusal,
 * and changes the books when Apply is given a stamp. The tests follow the money: what a void gives
 * back to invoices and credit notes, what stays unallocated on receipts, and which ledger entries
 * are marked, changed or removed. Where another receipt or payment depends on the document, the
 * order of voids matters and Apply must refuse without changing anything. A last test covers the
 * archived PDFs that such a change makes stale.
 */
#include "common/receipt_company.h"
#include "platform/clock.h"
#include "platform/service.h"
#include "settings/location_fixture.h"
#include "store/archived_pdfs.h"
#include "store/document_void.h"
#include "store/receipt_posting.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::d;

// Appears word for word in the ledger details, so the tests can compare whole notes. Its date must
// be kept in step with the one in stamp().
const QString voidText = QStringLiteral("Voided on 15/03/24 10:30:00");

VoidStamp stamp()
{
    return {d(15, 3, 2024), voidText, QStringLiteral("Entered twice")};
}

// The notes and amounts of an entry's details, in order.
QStringList details(const Ledger_Rec* entry)
{
    // Each detail becomes its note, a space and its amount in cents, such as "Applied to Invoice 1
    // -10000".
    QStringList out;
    for (const Ledger_Detail_Rec* l = entry->First_Detail.get(); l; l = l->Next.get())
        out << QStringLiteral("%1 %2").arg(QString::fromLatin1(l->Notes)).arg(l->Amount);
    return out;
}

// The test framework builds a new fixture for each test, so document numbers start again at 1 and
// no void carries over.
class VoidTest : public ::testing::Test
{
  protected:
    test::ReceiptCompany co;

    // Posts through PostReceipt, so the ledger entries and balances are those of a real posting.
    // An invoice is given as LRN, payment and discount, a credit note as LRN and amount; allocated
    // is money left unallocated earlier that this receipt draws on. The returned record belongs to
    // the company.
    Receipt_Header_Rec* receipt(qint32 number, Date date, Money received, std::vector<InvoicePayment> invoices,
                                std::vector<CreditNoteUse> credits = {}, Money allocated = 0)
    {
        ReceiptPosting p;
        p.customer = co.acme;
        p.number = number;
        p.date = date;
        p.received = received;
        p.allocated = allocated;
        p.invoices = std::move(invoices);
        p.creditNotes = std::move(credits);
        return PostReceipt(co.sys, p).receipt;
    }

    // A template because a void can start from different record types. A failed CanVoid is
    // reported but does not stop the Apply that follows.
    template <class Record> VoidOutcome voidIt(Record* record)
    {
        TDocumentVoid v(co.sys, record);
        EXPECT_TRUE(v.CanVoid());
        return v.Apply(stamp());
    }

    // An empty text means the company found nothing inconsistent; it is called after postings as
    // well, so that a bad starting point is not blamed on the void.
    void checkBooks() { EXPECT_EQ(co.problems(), QString()); }
};

TEST_F(VoidTest, InvoicePaidByAReceiptLeavesTheMoneyUnallocated)
{
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 10000);
    Receipt_Header_Rec* r7 = receipt(7, d(10, 2, 2024), 10000, {{inv->LRN, 10000, 0}});
    checkBooks();

    TDocumentVoid v(co.sys, inv);
    EXPECT_EQ(v.Caption(), QStringLiteral("Void Invoice 1"));
    EXPECT_EQ(v.Amount(), 10000);
    EXPECT_EQ(v.DocumentDate(), d(1, 2, 2024));
    EXPECT_EQ(v.Affected(), QStringList{QStringLiteral("Receipt 7")});
    EXPECT_EQ(v.HelpContext(), 102);
    const VoidOutcome out = v.Apply(stamp());

    EXPECT_EQ(inv->DateVoided, d(15, 3, 2024));
    EXPECT_EQ(inv->VoidReason, "Entered twice");
    // The payment is taken off again, so the voided invoice shows its full 10000 as if it had not
    // been paid.
    EXPECT_EQ(inv->Balance, 10000);
    EXPECT_EQ(inv->Total_Amount_Received, 0);
    // The receipt itself stays valid, so its line for the voided invoice is removed and the 10000
    // becomes unallocated.
    EXPECT_EQ(r7->First_Line, nullptr);
    EXPECT_EQ(r7->Total_Unallocated, 10000);
    EXPECT_EQ(r7->Unallocated_Balance, 10000);
    // What was printed no longer matches the receipt, so it is marked Invalid and loses its
    // Printed mark.
    EXPECT_TRUE(r7->Invalid);
    EXPECT_FALSE(r7->Printed);
    EXPECT_EQ(r7->DateVoided, 0);
    const Ledger_Rec* e4 = co.entryOf(ldReceipt, r7->LRN);
    // The customer still paid 100.00, so the entry's amount stays. The details must add up to it:
    // -10000 + 10000 - 10000 = -10000.
    EXPECT_EQ(e4->Amount, -10000);
    EXPECT_EQ(details(e4), (QStringList{QStringLiteral("Applied to Invoice 1 -10000"),
                                        QStringLiteral("Invoice 1 ") + voidText + QStringLiteral(" 10000"),
                                        QStringLiteral("Unallocated Increase -10000")}));
    const Ledger_Rec* e1 = co.entryOf(ldInvoice, inv->LRN);
    // A voided entry keeps its amount but no longer counts: the account balance below is the
    // receipt's -10000 alone.
    EXPECT_TRUE(e1->Voided);
    EXPECT_EQ(e1->Amount, 10000);
    EXPECT_EQ(details(e1), QStringList{voidText + QStringLiteral(" 10000")});
    // The money stays on the account as unallocated credit.
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 10000);
    EXPECT_EQ(co.ledgerBalance(co.acme), -10000);
    checkBooks();

    ASSERT_FALSE(out.changes.empty());
    // The voided document is reported last, after the records changed because of it.
    EXPECT_EQ(out.changes.back().list, ChangedList::Invoices);
    EXPECT_EQ(out.changes.back().record, inv);
    EXPECT_EQ(out.staleArchives.size(), 2u); // the receipt and the invoice
}

// The reverse of the test before: here the receipt is voided and the invoice lives on, unpaid.
TEST_F(VoidTest, ReceiptGivesItsPaymentBack)
{
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 10000);
    Receipt_Header_Rec* r7 = receipt(7, d(10, 2, 2024), 10000, {{inv->LRN, 10000, 0}});

    TDocumentVoid v(co.sys, co.entryOf(ldReceipt, r7->LRN)); // as the customer's ledger offers it
    EXPECT_EQ(v.Caption(), QStringLiteral("Void Receipt 7"));
    EXPECT_EQ(v.Affected(), QStringList{QStringLiteral("Invoice 1")});
    EXPECT_EQ(v.HelpContext(), 101);
    v.Apply(stamp());

    EXPECT_EQ(inv->Balance, 10000);
    EXPECT_EQ(inv->DateVoided, 0);
    EXPECT_EQ(r7->DateVoided, d(15, 3, 2024));
    ASSERT_NE(r7->First_Line, nullptr); // a voided receipt keeps its lines
    const Ledger_Rec* e4 = co.entryOf(ldReceipt, r7->LRN);
    EXPECT_TRUE(e4->Voided);
    EXPECT_EQ(e4->Amount, -10000);
    // The posted detail already accounts for the whole -10000, so the void note adds 0 and the sum
    // still matches the entry.
    EXPECT_EQ(details(e4).last(), voidText + QStringLiteral(" 0"));
    checkBooks();
}

// Voiding an invoice and the receipt that paid it must end in the same balances whichever goes
// first, although the receipt keeps its line in one case and loses it in the other.
TEST_F(VoidTest, BothInEitherOrder)
{
    for (const bool receiptFirst : {true, false}) {
        SCOPED_TRACE(receiptFirst ? "receipt first" : "invoice first");
        // A company of its own for each pass, since the first pass leaves both documents voided.
        test::ReceiptCompany books;
        Invoice_Header_Rec* inv = books.invoice(books.acme, d(1, 2, 2024), 10000);
        ReceiptPosting p;
        p.customer = books.acme;
        p.number = 7;
        p.date = d(10, 2, 2024);
        p.received = 10000;
        p.invoices = {{inv->LRN, 10000, 0}};
        Receipt_Header_Rec* r7 = PostReceipt(books.sys, p).receipt;
        if (receiptFirst) {
            TDocumentVoid(books.sys, r7).Apply(stamp());
            // Built after the first void has been applied, so its list of affected documents
            // reflects the new state.
            TDocumentVoid second(books.sys, inv);
            // The voided receipt is neither listed nor touched again.
            EXPECT_TRUE(second.Affected().isEmpty());
            second.Apply(stamp());
            EXPECT_NE(r7->First_Line, nullptr);
        } else {
            TDocumentVoid(books.sys, inv).Apply(stamp());
            TDocumentVoid second(books.sys, r7);
            EXPECT_TRUE(second.Affected().isEmpty()); // its line went with the invoice
            second.Apply(stamp());
        }
        EXPECT_NE(inv->DateVoided, 0);
        EXPECT_NE(r7->DateVoided, 0);
        EXPECT_EQ(inv->Balance, 10000);
        // With the receipt voided its money is gone too, so nothing stays available and the
        // account comes to 0.
        EXPECT_EQ(AvailableUnallocated(books.sys.Receipts(), books.customer(books.acme)), 0);
        EXPECT_EQ(books.ledgerBalance(books.acme), 0);
        EXPECT_EQ(books.problems(), QString());
    }
}

// Credit may be withdrawn from a receipt as long as the receipt still has that much unallocated:
// here 8000 out of 9000.
TEST_F(VoidTest, UsedCreditNoteTakesItsCreditBackFromTheReceipt)
{
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 5000);
    Credit_Note_Header_Rec* note = co.creditNote(co.acme, d(2, 2, 2024), 8000);
    // 80.00 of credit and 60.00 received pay 50.00; 90.00 stays unallocated.
    Receipt_Header_Rec* r = receipt(1, d(10, 2, 2024), 6000, {{inv->LRN, 5000, 0}}, {{note->LRN, 8000}});
    EXPECT_EQ(r->Unallocated_Balance, 9000);
    checkBooks();

    TDocumentVoid v(co.sys, note);
    EXPECT_EQ(v.Caption(), QStringLiteral("Void Credit Note 1"));
    EXPECT_EQ(v.Affected(), QStringList{QStringLiteral("Receipt 1")});
    EXPECT_EQ(v.HelpContext(), 100);
    EXPECT_EQ(v.Refusal(), QString());
    v.Apply(stamp());

    EXPECT_EQ(note->DateVoided, d(15, 3, 2024));
    EXPECT_EQ(note->Balance, 8000);
    // 9000 - 8000 = 1000. The receipt survives with less credit, so no invoice loses its payment.
    EXPECT_EQ(r->Unallocated_Balance, 1000);
    // Skips the three details written by the posting. The two new ones, -8000 and 8000, cancel
    // out, so the entry's amount is unchanged.
    EXPECT_EQ(details(co.entryOf(ldReceipt, r->LRN)).mid(3),
              (QStringList{QStringLiteral("Credit Note 1 ") + voidText + QStringLiteral(" -8000"),
                           QStringLiteral("Unallocated Decrease 8000")}));
    EXPECT_TRUE(co.entryOf(ldCreditNote, note->LRN)->Voided);
    // The invoice stays paid by the money received; 10.00 is left over.
    EXPECT_EQ(inv->Balance, 0);
    // Invoice 5000 less 6000 received; the voided credit note no longer counts.
    EXPECT_EQ(co.ledgerBalance(co.acme), -1000);
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 1000);
    checkBooks();
}

// A credit note whose credit paid an invoice cannot vanish from under that
// payment: the receipt that used it is voided first, which makes the invoice
// unpaid again and gives the credit back.
TEST_F(VoidTest, CreditNoteWhoseCreditPaidAnInvoiceWaitsForItsReceipt)
{
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 5000);
    Credit_Note_Header_Rec* note = co.creditNote(co.acme, d(2, 2, 2024), 8000);
    // No money comes in: the note's 8000 pays the 5000 and leaves 3000.
    Receipt_Header_Rec* r = receipt(1, d(10, 2, 2024), 0, {{inv->LRN, 5000, 0}}, {{note->LRN, 8000}});
    EXPECT_EQ(r->Unallocated_Balance, 3000);

    // Taking back 8000 would need more than the 3000 still unallocated, hence the refusal.
    TDocumentVoid refused(co.sys, note);
    EXPECT_EQ(refused.Refusal(), QStringLiteral("Credit Note 1 cannot be voided: the credit it gave receipt 1 has "
                                                "been used. Void receipt 1 first."));
    // A refusal shown in the dialog must also hold in Apply. Comparing the company's bytes before
    // and after proves that nothing was half done.
    const QByteArray before = co.bytes();
    EXPECT_EQ(test::messageOf([&] { refused.Apply(stamp()); }), refused.Refusal());
    EXPECT_EQ(co.bytes(), before);

    voidIt(r);
    EXPECT_EQ(inv->Balance, 5000);
    EXPECT_EQ(note->Balance, 8000);
    checkBooks();
    // A new object is made so that the refusal is worked out on the books as they stand after the
    // receipt's void.
    TDocumentVoid now(co.sys, note);
    EXPECT_EQ(now.Refusal(), QString());
    now.Apply(stamp());
    // The unpaid invoice is the one amount left that counts.
    EXPECT_EQ(co.ledgerBalance(co.acme), 5000);
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 0);
    checkBooks();
}

// Receipt 1 leaves 40.42 unallocated, receipt 2 uses it to pay an invoice.
// Voiding receipt 1 would leave that invoice paid by money that is gone, so
// it is refused with the receipt to void first; afterwards both go.
TEST_F(VoidTest, ReceiptWhoseUnallocatedMoneyWasUsedWaitsForTheReceiptThatUsedIt)
{
    Invoice_Header_Rec* first = co.invoice(co.acme, d(1, 2, 2024), 5958);
    Invoice_Header_Rec* later = co.invoice(co.acme, d(5, 2, 2024), 4042);
    Receipt_Header_Rec* r1 = receipt(1, d(10, 2, 2024), 10000, {{first->LRN, 5958, 0}});
    // Receives nothing itself; its 4042 is what receipt 1 left over, 10000 - 5958.
    Receipt_Header_Rec* r2 = receipt(2, d(12, 2, 2024), 0, {{later->LRN, 4042, 0}}, {}, 4042);
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 0);
    checkBooks();

    // The refusal has to name the receipt to void first, which means finding who drew on the
    // money, not just noticing that it is short.
    TDocumentVoid refused(co.sys, r1);
    EXPECT_EQ(refused.Refusal(), QStringLiteral("Receipt 1 cannot be voided: its unallocated money has been used "
                                                "by receipt 2. Void receipt 2 first."));
    const QByteArray before = co.bytes();
    EXPECT_EQ(test::messageOf([&] { refused.Apply(stamp()); }), refused.Refusal());
    EXPECT_EQ(co.bytes(), before);
    // Voiding the invoice the borrowed money paid is fine: the money goes back.
    EXPECT_EQ(TDocumentVoid(co.sys, later).Refusal(), QString());

    voidIt(r2);
    EXPECT_EQ(later->Balance, 4042);
    // Receipt 1 has its 4042 available again, which is what allows its own void next.
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 4042);
    checkBooks();
    voidIt(r1);
    EXPECT_EQ(first->Balance, 5958);
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 0);
    // Both invoices are open again: 5958 + 4042 = 10000.
    EXPECT_EQ(co.ledgerBalance(co.acme), 10000);
    checkBooks();
}

// An opening credit is unallocated money too: receipts that used it do not
// hold up the void of another receipt.
TEST_F(VoidTest, AnOpeningCreditUsedByReceiptsHoldsUpNoOtherVoid)
{
    // A negative opening balance is credit in the customer's favour, here 50.00, and it counts as
    // available before any receipt exists.
    Customer_Rec& acme = co.customer(co.acme).Rec;
    acme.Opening_Balance_Date = d(1, 1, 2024);
    acme.Opening_Minus_1_Balance = -5000;
    acme.Opening_Balance = -5000;
    Invoice_Header_Rec* first = co.invoice(co.acme, d(1, 2, 2024), 3000);
    Invoice_Header_Rec* second = co.invoice(co.acme, d(2, 2, 2024), 4000);
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 5000);
    receipt(1, d(10, 2, 2024), 0, {{first->LRN, 3000, 0}}, {}, 3000);
    // Receipt 2 spends all it receives on its own invoice, so nothing used by receipt 1 came from
    // it and its void must not be refused.
    Receipt_Header_Rec* r2 = receipt(2, d(11, 2, 2024), 4000, {{second->LRN, 4000, 0}});
    checkBooks();
    TDocumentVoid v(co.sys, r2);
    EXPECT_EQ(v.Refusal(), QString());
    v.Apply(stamp());
    EXPECT_EQ(second->Balance, 4000);
    // The opening credit of 5000 less the 3000 receipt 1 still uses.
    EXPECT_EQ(AvailableUnallocated(co.sys.Receipts(), co.customer(co.acme)), 2000);
    checkBooks();
}

TEST_F(VoidTest, ReceiptThatUsedACreditNoteGivesTheCreditBack)
{
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 5000);
    Credit_Note_Header_Rec* note = co.creditNote(co.acme, d(2, 2, 2024), 8000);
    Receipt_Header_Rec* r = receipt(1, d(10, 2, 2024), 0, {{inv->LRN, 5000, 0}}, {{note->LRN, 8000}});
    TDocumentVoid v(co.sys, r);
    // Both kinds of document get something back, so both are listed, the invoice first.
    EXPECT_EQ(v.Affected(), (QStringList{QStringLiteral("Invoice 1"), QStringLiteral("Credit Note 1")}));
    v.Apply(stamp());
    EXPECT_EQ(note->Balance, 8000);
    // The date has to be cleared with the credit, or the note would still look used.
    EXPECT_EQ(note->Credit_Applied_Date, 0);
    EXPECT_EQ(inv->Balance, 5000);
    checkBooks();
}

TEST_F(VoidTest, DiscountGoesBackAndAnEmptyDiscountEntryLeavesTheLedger)
{
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 11000, co.twoPercent);
    // 2 % of 11000 is 220, and 11000 - 220 = 10780 is paid. The discount has a ledger entry of its
    // own, filed under the receipt's LRN.
    Receipt_Header_Rec* r = receipt(1, d(5, 2, 2024), 10780, {{inv->LRN, 10780, 220}});
    ASSERT_NE(co.entryOf(ldDiscount, r->LRN), nullptr);
    checkBooks();

    VoidOutcome out = voidIt(inv);
    EXPECT_EQ(r->Total_Discount_Applied, 0);
    // The entry held just this one discount; with it gone the entry would be empty, so it is
    // deleted instead of being marked voided.
    EXPECT_EQ(co.entryOf(ldDiscount, r->LRN), nullptr);
    // The outcome holds on to the removed entry, so it can still be read after it has left the
    // ledger.
    ASSERT_EQ(out.removedEntries.size(), 1u);
    EXPECT_EQ(out.removedEntries[0]->Document_Type, ldDiscount);
    EXPECT_EQ(out.changes[0].kind, ckDeleted);
    // The money received becomes unallocated; the discount was not money and simply lapses.
    EXPECT_EQ(r->Unallocated_Balance, 10780);
    checkBooks();
}

TEST_F(VoidTest, DiscountEntryStaysWhileItHoldsAnotherInvoicesDiscount)
{
    Invoice_Header_Rec* a = co.invoice(co.acme, d(1, 2, 2024), 11000, co.twoPercent);
    Invoice_Header_Rec* b = co.invoice(co.acme, d(1, 2, 2024), 5000, co.twoPercent);
    // Payments 10780 + 4900 = 15680; discounts 220 + 100 share one ledger entry.
    Receipt_Header_Rec* r = receipt(1, d(5, 2, 2024), 15680, {{a->LRN, 10780, 220}, {b->LRN, 4900, 100}});
    voidIt(a);
    const Ledger_Rec* e8 = co.entryOf(ldDiscount, r->LRN);
    ASSERT_NE(e8, nullptr);
    // 220 of the 320 goes with invoice a. The entry stays for the other 100 and is marked Invalid
    // because its amount has changed.
    EXPECT_EQ(e8->Amount, -100);
    EXPECT_TRUE(e8->Invalid);
    EXPECT_EQ(r->Total_Discount_Applied, 100);
    checkBooks();
}

TEST_F(VoidTest, ReceiptWithADiscountGivesPaymentAndDiscountBack)
{
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 11000, co.twoPercent);
    Receipt_Header_Rec* r = receipt(1, d(5, 2, 2024), 10780, {{inv->LRN, 10780, 220}});
    voidIt(r);
    // Payment and discount both return: 10780 + 220 = 11000.
    EXPECT_EQ(inv->Balance, 11000);
    EXPECT_EQ(inv->Total_Discount_Applied, 0);
    // When the receipt itself is voided its discount entry stays in the ledger, marked voided; it
    // is deleted when a voided invoice empties it.
    EXPECT_TRUE(co.entryOf(ldDiscount, r->LRN)->Voided);
    checkBooks();
}

// An invoice settled by its discount alone has a line paying 0: it is an
// invoice line, and no credit note (one with the same record number here) is
// ever touched by it.
TEST_F(VoidTest, DiscountOnlyLineIsUndoneAsAnInvoiceLine)
{
    Credit_Note_Header_Rec* note = co.creditNote(co.acme, d(1, 2, 2024), 3000);
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 100, co.twoPercent);
    // The test proves nothing unless the two numbers are equal: a line taken for a credit note
    // line would then change this note.
    ASSERT_EQ(note->LRN, inv->LRN);
    Invoice_Header_Rec* other = co.invoice(co.acme, d(2, 2, 2024), 5000);
    // The discount of 100 covers the whole first invoice, so that line pays 0, while the second
    // invoice takes all the money received.
    Receipt_Header_Rec* r = receipt(1, d(5, 2, 2024), 5000, {{inv->LRN, 0, 100}, {other->LRN, 5000, 0}});
    ASSERT_EQ(r->First_Line->Payment_Amount, 0);
    EXPECT_EQ(inv->Balance, 0);
    checkBooks();

    {
        // Looks at the preview alone; the void itself is applied further down.
        TDocumentVoid v(co.sys, r);
        EXPECT_EQ(v.Affected(), (QStringList{QStringLiteral("Invoice 1"), QStringLiteral("Invoice 2")}));
    }
    {
        TDocumentVoid v(co.sys, inv);
        EXPECT_EQ(v.Affected(), QStringList{QStringLiteral("Receipt 1")});
    }
    voidIt(r);
    EXPECT_EQ(inv->Balance, 100);
    EXPECT_EQ(inv->Total_Discount_Applied, 0);
    // Still the full 30.00 with no date of use, so the line was not taken for one that uses the
    // credit note.
    EXPECT_EQ(note->Balance, 3000);
    EXPECT_EQ(note->Credit_Applied_Date, 0);
    checkBooks();
}

// The same clash of record numbers, entered from the invoice's side: the line paying 0 must be
// found and removed, its discount entry deleted and the credit note left alone.
TEST_F(VoidTest, DiscountOnlyInvoiceVoidTakesTheDiscountOffTheReceipt)
{
    Credit_Note_Header_Rec* note = co.creditNote(co.acme, d(1, 2, 2024), 3000);
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 100, co.twoPercent);
    Receipt_Header_Rec* r = receipt(1, d(5, 2, 2024), 0, {{inv->LRN, 0, 100}});
    voidIt(inv);
    EXPECT_EQ(r->First_Line, nullptr);
    EXPECT_EQ(r->Total_Discount_Applied, 0);
    EXPECT_EQ(note->Balance, 3000);
    EXPECT_EQ(co.entryOf(ldDiscount, r->LRN), nullptr);
    checkBooks();
}

TEST_F(VoidTest, CashSaleIsVoidedWithItsReceipt)
{
    auto [inv, r] = co.cashSale(d(3, 2, 2024), 2500);
    checkBooks();
    // The receipt, as header or entry, stands for its invoice.
    TDocumentVoid fromReceipt(co.sys, r);
    // Whichever record the void starts from, it works on the invoice, so the pair cannot be voided
    // by halves.
    EXPECT_TRUE(std::holds_alternative<Invoice_Header_Rec*>(fromReceipt.Document()));
    TDocumentVoid fromEntry(co.sys, co.entryOf(ldReceipt, r->LRN));
    EXPECT_TRUE(std::holds_alternative<Invoice_Header_Rec*>(fromEntry.Document()));
    EXPECT_EQ(fromReceipt.Caption(), QStringLiteral("Void Invoice 1 and Receipt 1"));
    // The receipt is voided as part of the same act and named in the caption, so it is not listed
    // as an affected document.
    EXPECT_TRUE(fromReceipt.Affected().isEmpty());
    fromReceipt.Apply(stamp());

    EXPECT_EQ(inv->DateVoided, d(15, 3, 2024));
    EXPECT_EQ(r->DateVoided, d(15, 3, 2024));
    // An ordinary invoice drops back to nothing received when voided. Here both halves go
    // together, so the payment between them can stay on record.
    EXPECT_EQ(inv->Total_Amount_Received, 2500); // a cash sale keeps its amounts
    EXPECT_EQ(inv->Balance, 0);
    EXPECT_NE(r->First_Line, nullptr);
    const Ledger_Rec* e4 = co.entryOf(ldReceipt, r->LRN);
    EXPECT_TRUE(e4->Voided);
    EXPECT_TRUE(e4->Invalid);
    // The void note carries the full -2500, being the sole detail on this entry.
    EXPECT_EQ(details(e4), QStringList{voidText + QStringLiteral(" -2500")});
    EXPECT_TRUE(co.entryOf(ldInvoice, inv->LRN)->Voided);
    checkBooks();
}

TEST_F(VoidTest, StatementsFromTheDocumentsDateAreListedAndInvalidated)
{
    // Dated before the invoice, so it cannot contain it and must stay valid; the one of 29
    // February does contain it.
    co.statement(co.acme, d(31, 1, 2024));
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 10000);
    Ledger_Rec* feb = co.statement(co.acme, d(29, 2, 2024));
    // The January statement was made first, so its reference is 1.
    Ledger_Rec* jan = co.sys.Ledger().FindByReference(ldStatement, 1);
    TDocumentVoid v(co.sys, inv);
    EXPECT_EQ(v.Affected(), QStringList{QStringLiteral("Statement 29/02/24")});
    v.Apply(stamp());
    EXPECT_TRUE(feb->Invalid);
    EXPECT_FALSE(jan->Invalid);
    checkBooks();
}

// Every record the void touches is checked before anything changes.
TEST_F(VoidTest, MissingRecordsStopTheVoidBeforeAnyChange)
{
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 10000);
    receipt(7, d(10, 2, 2024), 10000, {{inv->LRN, 10000, 0}});
    TDocumentVoid v(co.sys, inv);
    // Shows that the void was possible when it was built; the later failure comes from what
    // changes afterwards.
    ASSERT_TRUE(v.CanVoid());
    // The customer goes while the dialog is open.
    std::unique_ptr<TCustomer> gone = co.sys.Customers().Delete(&co.customer(co.acme));
    // Taken after the customer has been removed, so the comparison covers Apply alone.
    const QByteArray before = co.bytes();
    // Apply must look the customer up again, and do so before its first change to the books.
    EXPECT_EQ(test::messageOf([&] { v.Apply(stamp()); }),
              QStringLiteral("The customer of this document no longer exists; nothing has been voided."));
    EXPECT_EQ(co.bytes(), before);
    EXPECT_EQ(inv->DateVoided, 0);
}

TEST_F(VoidTest, NothingToVoid)
{
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 10000);
    voidIt(inv);
    TDocumentVoid again(co.sys, inv);
    EXPECT_FALSE(again.CanVoid());
    // Calling Apply regardless must fail with a message, not void a second time.
    EXPECT_FALSE(test::messageOf([&] { again.Apply(stamp()); }).isEmpty());

    // Added straight to the list without being posted, so it has no ledger entry to mark as
    // voided.
    auto draft = NewRecord<Invoice_Header_Rec>();
    draft->Customer = co.acme;
    draft->Date = d(1, 2, 2024);
    Invoice_Header_Rec* raw = draft.get();
    co.sys.Invoices().Add(std::move(draft));
    EXPECT_FALSE(TDocumentVoid(co.sys, raw).CanVoid());
    // A statement is a ledger entry with no document behind it that could be voided.
    EXPECT_FALSE(TDocumentVoid(co.sys, co.statement(co.acme, d(5, 2, 2024))).CanVoid());
}

TEST_F(VoidTest, VoidDateIsTodayNotTheSessionDate)
{
    // The clock service is replaced for the length of this test, which makes today 2 April; the
    // stamp must take its date from there.
    FixedClock clock(QDateTime(QDate(2024, 4, 2), QTime(9, 5, 7)));
    ServiceInstall<Clock> use(clock);
    const VoidStamp s = MakeVoidStamp(QStringLiteral("Wrong customer"));
    EXPECT_EQ(s.date, d(2, 4, 2024));
    EXPECT_TRUE(s.text.startsWith(QStringLiteral("Voided on 02/04/24 "))) << s.text.toStdString();
    EXPECT_EQ(s.reason, QStringLiteral("Wrong customer"));
}

} // namespace
} // namespace qm

namespace qm {
namespace {

using test::d;

TEST(ArchivedPDFs, StaleFilesOfAChangedDocumentAreDeleted)
{
    // Points the folders at a test location, so the files written and deleted below stay out of
    // real data.
    qmtest::Locations places;
    places.dirs->SetCurrentFolder(QStringLiteral("0001"));
    test::ReceiptCompany co;
    Invoice_Header_Rec* inv = co.invoice(co.acme, d(1, 2, 2024), 10000);
    // One name for the archived original and one for the copy, in that order; the file name is a
    // letter for the kind of document and its number padded to eight digits.
    const QStringList names = StaleArchivedPDFs(co.sys, inv);
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(names[0].endsWith(QStringLiteral("/Invoices/I00000001.pdf"))) << names[0].toStdString();
    EXPECT_TRUE(names[1].endsWith(QStringLiteral("/Invoice Copies/I00000001.pdf"))) << names[1].toStdString();
    // Both files have to exist first, otherwise the check after the deletion would pass without
    // anything having been deleted.
    for (const QString& name : names)
        qmtest::writeFile(name, "pdf");
    DeleteStaleArchivedPDFs(co.sys, inv);
    for (const QString& name : names)
        EXPECT_FALSE(QFile::exists(name)) << name.toStdString();
    DeleteStaleArchivedPDFs(co.sys, inv); // files already gone are no error

    auto [sale, receipt] = co.cashSale(d(2, 2, 2024), 500);
    // Unlike a void, which turns a cash sale's receipt into its invoice, this goes by the record
    // given and names the receipt's own file.
    EXPECT_TRUE(StaleArchivedPDFs(co.sys, receipt).value(0).endsWith(QStringLiteral("/Receipts/R00000001.pdf")));
    Credit_Note_Header_Rec* note = co.creditNote(co.acme, d(3, 2, 2024), 700);
    EXPECT_TRUE(StaleArchivedPDFs(co.sys, note).value(1).endsWith(QStringLiteral("/Credit Note Copies/C00000001.pdf")));
    // A record holding no document has no files, so the list is empty.
    EXPECT_TRUE(StaleArchivedPDFs(co.sys, DocumentRecord()).isEmpty());
}

} // namespace
} // namespace qm
