// Any run of postings and voids keeps the open items honest: the customer's
// unallocated money never goes below zero, and every amount paid on an
// invoice or used of a credit note is carried by a live receipt line. A
// deterministic stream of random steps drives one company; after every step
// the company passes its save check, also as its file brings it back, and
// its ledger agrees with its documents.
#include "common/receipt_company.h"
#include "store/document_void.h"
#include "store/receipt_list.h"
#include "store/receipt_posting.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qm {
namespace {

using test::d;

// A small fixed generator, so that a failure repeats exactly.
struct Steps
{
    quint64 state;
    quint32 next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(state >> 33);
    }
    qint64 below(qint64 n) { return n <= 0 ? 0 : qint64(next() % quint64(n)); }
    bool oneIn(int n) { return below(n) == 0; }
};

class VoidSequence : public ::testing::Test
{
  protected:
    std::unique_ptr<test::ReceiptCompany> co = std::make_unique<test::ReceiptCompany>();
    Date today = d(1, 2, 2024);
    QStringList refusals;
    int openingPayments = 0;

    Money pool(qint32 customer) { return TReceiptCredit_View(co->sys.Receipts(), customer).UnallocatedTotal(); }

    // What live receipt lines carry to each invoice and credit note.
    void checkOpenItems(const QString& step)
    {
        SCOPED_TRACE(step.toStdString());
        ASSERT_EQ(co->problems(), QString());
        for (const qint32 customer : {co->acme, co->beta})
            ASSERT_GE(pool(customer), 0) << "unallocated money below zero";
        for (const Invoice_Header_Rec* i : co->sys.Invoices()) {
            WideMoney carried = 0;
            for (const Receipt_Header_Rec* r : co->sys.Receipts()) {
                if (r->DateVoided != 0) continue;
                for (const Receipt_Detail_Rec* l = r->First_Line.get(); l; l = l->Next.get())
                    if (IsInvoiceLine(*l) && l->Invoice == i->LRN) carried += WideMoney(l->Payment_Amount) + l->Discount_Amount;
            }
            const Money paid = i->DateVoided != 0 ? 0 : i->Invoice_Total - i->Balance;
            ASSERT_EQ(carried, paid) << "invoice " << i->Reference_No;
        }
        for (const Credit_Note_Header_Rec* c : co->sys.CreditNotes()) {
            WideMoney carried = 0;
            for (const Receipt_Header_Rec* r : co->sys.Receipts()) {
                if (r->DateVoided != 0) continue;
                for (const Receipt_Detail_Rec* l = r->First_Line.get(); l; l = l->Next.get())
                    if (IsCreditNoteLine(*l) && l->Invoice == c->LRN) carried -= l->Payment_Amount;
            }
            const Money used = c->DateVoided != 0 ? 0 : c->Credit_Note_Total - c->Balance;
            ASSERT_EQ(carried, used) << "credit note " << c->Reference_No;
        }
    }

    // A receipt as the entry screen could make it: some money received, the
    // unallocated money used when asked, parts of open invoices paid (some
    // with a discount), parts of credit notes used, never more paid than
    // there is.
    bool postReceipt(Steps& rnd, qint32 customer)
    {
        ReceiptPosting p;
        p.customer = customer;
        p.number = NextReceiptNumber(co->sys.Company(), co->sys.Receipts());
        p.date = today;
        p.received = rnd.oneIn(3) ? 0 : 100 * rnd.below(120);
        WideMoney money = p.received;
        for (Credit_Note_Header_Rec* c : co->sys.CreditNotes())
            if (c->Customer == customer && c->DateVoided == 0 && c->Balance > 0 && rnd.oneIn(2)) {
                const Money credit = 1 + rnd.below(c->Balance);
                p.creditNotes.push_back({c->LRN, credit});
                money += credit;
            }
        if (rnd.oneIn(2)) {
            p.allocated =
                std::max<Money>(0, AvailableUnallocated(co->sys.Receipts(), co->customer(customer)));
            money += p.allocated;
        }
        for (Invoice_Header_Rec* i : co->sys.Invoices()) {
            if (i->Customer != customer || i->DateVoided != 0 || i->Balance <= 0 || !rnd.oneIn(2)) continue;
            const Money discount = rnd.oneIn(4) ? std::min<Money>(i->Balance, 1 + rnd.below(300)) : 0;
            const Money payment = std::min<Money>(Money(money), rnd.oneIn(2) ? i->Balance - discount
                                                                           : rnd.below(i->Balance - discount + 1));
            if (payment == 0 && discount == 0) continue;
            p.invoices.push_back({i->LRN, payment, discount});
            money -= payment;
        }
        // Money left over may pay what the opening balance still owes.
        if (const Money owing = OpeningBalanceOwing(co->sys.Receipts(), co->customer(customer));
            owing > 0 && money - p.allocated > 0 && rnd.oneIn(2))
            p.openingBalance = std::min<Money>(owing, Money(money - p.allocated));
        if (ReceiptPostingProblem(co->sys, p) != QString()) return false;
        if (p.received == 0 && p.allocated == 0 && p.invoices.empty() && p.creditNotes.empty()) return false;
        PostReceipt(co->sys, p);
        if (p.openingBalance > 0) ++openingPayments;
        return true;
    }

    // Voids the document, or checks that a refused void changed nothing.
    template <class Record> void voidOne(Record* record)
    {
        TDocumentVoid v(co->sys, record);
        if (!v.CanVoid()) return;
        const VoidStamp stamp{today, QStringLiteral("Voided on 01/02/24 09:00:00"), QStringLiteral("test")};
        if (!v.Refusal().isEmpty()) {
            refusals << v.Refusal();
            const QByteArray before = co->bytes();
            EXPECT_EQ(test::messageOf([&] { v.Apply(stamp); }), v.Refusal());
            EXPECT_EQ(co->bytes(), before);
            return;
        }
        v.Apply(stamp);
    }

    template <class Record, class List> Record* pick(Steps& rnd, List& list)
    {
        std::vector<Record*> live;
        for (Record* r : list)
            if (r->DateVoided == 0 && r->Customer != co->cash) live.push_back(r);
        return live.empty() ? nullptr : live[size_t(rnd.below(qint64(live.size())))];
    }
};

TEST_F(VoidSequence, UnallocatedMoneyNeverGoesNegativeAndEveryPaymentIsCarried)
{
    int posted = 0;
    int voided = 0;
    for (const quint64 seed : {1ULL, 7ULL, 2024ULL, 99991ULL}) {
        co = std::make_unique<test::ReceiptCompany>();
        // Beta starts with an opening balance, which receipts pay too.
        Customer_Rec& beta = co->customer(co->beta).Rec;
        beta.Opening_Balance_Date = d(1, 1, 2024);
        beta.Opening_Minus_1_Balance = 50050;
        beta.Opening_Balance = 150050;
        Steps rnd{seed};
        today = d(1, 2, 2024);
        for (int step = 0; step < 80; ++step) {
            const qint32 customer = rnd.oneIn(3) ? co->beta : co->acme;
            const qint64 what = rnd.below(10);
            QString done;
            if (what < 2) {
                co->invoice(customer, today, 100 + rnd.below(20000));
                done = QStringLiteral("invoice");
            } else if (what < 3) {
                co->creditNote(customer, today, 100 + rnd.below(8000));
                done = QStringLiteral("credit note");
            } else if (what < 6) {
                if (postReceipt(rnd, customer)) ++posted;
                done = QStringLiteral("receipt");
            } else if (what < 8) {
                if (auto* r = pick<Receipt_Header_Rec>(rnd, co->sys.Receipts())) {
                    voidOne(r);
                    ++voided;
                }
                done = QStringLiteral("void a receipt");
            } else if (what < 9) {
                if (auto* c = pick<Credit_Note_Header_Rec>(rnd, co->sys.CreditNotes())) {
                    voidOne(c);
                    ++voided;
                }
                done = QStringLiteral("void a credit note");
            } else {
                if (auto* i = pick<Invoice_Header_Rec>(rnd, co->sys.Invoices())) {
                    voidOne(i);
                    ++voided;
                }
                done = QStringLiteral("void an invoice");
            }
            today += 1;
            checkOpenItems(QStringLiteral("seed %1 step %2: %3").arg(seed).arg(step).arg(done));
            if (HasFatalFailure()) return;
        }
    }
    // The stream really exercised both sides, refusals included, and paid
    // the opening balance.
    EXPECT_GT(openingPayments, 5);
    EXPECT_GT(posted, 40);
    EXPECT_GT(voided, 40);
    EXPECT_FALSE(refusals.isEmpty());
}

} // namespace
} // namespace qm
