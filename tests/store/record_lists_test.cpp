/*
 * Checks how the record lists number, sort, find, save and load their records, and how the views
 * over them choose and order entries. Each test builds its own lists in memory, so no state passes
 * from one test to another. Inside several tests state does build up: a table of steps changes one
 * list, and after each step the look-ups are compared with a plain walk of that list. Records are
 * moved into the owning lists, so a test that needs one afterwards keeps a raw pointer or looks it
 * up again. Refusals are checked by the text of the raised Exception, which messageOf returns.
 */
#include "store/chart_list.h"
#include "store/credit_note_list.h"
#include "store/customer_list.h"
#include "store/invoice_list.h"
#include "store/item_list.h"
#include "store/ledger_list.h"
#include "store/payment_terms_list.h"
#include "store/quote_list.h"
#include "store/receipt_list.h"
#include "store/tax_list.h"

#include "core/checks.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <limits>
#include <tuple>
#include <vector>

namespace qm {
namespace {

// A number other than 0 is kept by Add, while 0 asks Add to give the next one. Tests use this
// helper to place records at chosen numbers and leave gaps between them.
template <class Rec> std::unique_ptr<Rec> withLRN(qint32 lrn)
{
    auto r = NewRecord<Rec>();
    r->LRN = lrn;
    return r;
}

// With the default lrn of 0 the list numbers the customer itself. The code may also change on the
// way in, because TCustomers::Add renames a customer whose code is taken.
std::unique_ptr<TCustomer> customer(const char* code, qint32 lrn = 0)
{
    auto c = std::make_unique<TCustomer>();
    c->Rec.Code.assign(code);
    c->Rec.LRN = lrn;
    return c;
}

std::unique_ptr<Tax_Rec> tax(const char* code, Money rate = 0)
{
    auto t = NewRecord<Tax_Rec>();
    t->Code.assign(code);
    t->Rate = rate;
    return t;
}

// The fallback text makes a call that raised nothing fail as an ordinary text mismatch that shows
// what happened. Only Exception is caught, so an error of another type still ends the test.
template <class Fn> QString messageOf(Fn fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("(nothing raised)");
}

TEST(RecordLists, AddNumbersRecordsAndNeverLowersTheCounter)
{
    TItems items;
    auto a = NewRecord<Item_Rec>();
    a->Code.assign("A");
    // The counter goes 1, 7, 8 and then stays at 8: a given number above the counter raises it, a
    // given number below it, here 3, is kept without lowering it, and a 0 takes the counter plus
    // one.
    EXPECT_EQ(items.Add(std::move(a)), 1);
    auto b = withLRN<Item_Rec>(7);
    b->Code.assign("B");
    EXPECT_EQ(items.Add(std::move(b)), 7);
    auto c = NewRecord<Item_Rec>();
    c->Code.assign("C");
    EXPECT_EQ(items.Add(std::move(c)), 8);
    auto d = withLRN<Item_Rec>(3);
    d->Code.assign("D");
    EXPECT_EQ(items.Add(std::move(d)), 3);
    EXPECT_EQ(items.LastLRN(), 8);

    // A refused duplicate has raised the counter already.
    auto dup = NewRecord<Item_Rec>();
    dup->Code.assign("A");
    EXPECT_EQ(messageOf([&] { items.Add(std::move(dup)); }), "Trying to add duplicate key");
    EXPECT_EQ(items.LastLRN(), 9);
    EXPECT_EQ(items.Count(), 4);
    // Emptying the list does not start the numbering again, so a number once given out is not
    // given to a later record.
    items.FreeAll();
    EXPECT_EQ(items.LastLRN(), 9);
}

TEST(RecordLists, InsertOnAnOwningListIsRefusedWithItsName)
{
    TCustomers customers;
    TLedger ledger;
    TTax_Categories taxes;
    TPayment_Terms terms;
    TItems items;
    TInvoices invoices;
    TReceipts receipts;
    TQuotes quotes;
    TCreditNotes credits;
    // The calls run while this array is being initialised, since each messageOf is an element of
    // it. The loop below only compares texts that have already been collected.
    const std::pair<QString, QString> cases[] = {
        {messageOf([&] { customers.Insert(customer("X")); }), "Error: TCustomers.Insert called directly!"},
        {messageOf([&] { ledger.Insert(NewRecord<Ledger_Rec>()); }),
         "Error: TLedger.Insert called directly!"},
        {messageOf([&] { taxes.Insert(tax("G")); }), "Error: TTax_Categories.Insert called directly!"},
        {messageOf([&] { terms.Insert(NewRecord<Payment_Terms_Rec>()); }),
         "Error: TPayment_Terms.Insert called directly!"},
        {messageOf([&] { items.Insert(NewRecord<Item_Rec>()); }), "Error: TItems.Insert called directly!"},
        {messageOf([&] { invoices.Insert(NewRecord<Invoice_Header_Rec>()); }),
         "Error: TInvoices.Insert called directly!"},
        {messageOf([&] { receipts.Insert(NewRecord<Receipt_Header_Rec>()); }),
         "Error: TReceipts.Insert called directly!"},
        {messageOf([&] { quotes.Insert(NewRecord<Quote_Header_Rec>()); }),
         "Error: TQuotes.Insert called directly!"},
        {messageOf([&] { credits.Insert(NewRecord<Credit_Note_Header_Rec>()); }),
         "Error: TCreditNotes.Insert called directly!"},
    };
    for (const auto& [got, want] : cases)
        EXPECT_EQ(got, want);
    // A count cannot be negative, so the sum is 0 only if each of these four lists stayed empty
    // after its refusal.
    EXPECT_EQ(customers.Count() + ledger.Count() + taxes.Count() + invoices.Count(), 0);

    // The chart has no Add: its entries go in through the sorted insert.
    TChart chart;
    auto account = NewRecord<Account_Rec>();
    account->Account_Code.assign("4000");
    chart.Insert(std::move(account));
    auto again = NewRecord<Account_Rec>();
    again->Account_Code.assign("4000");
    EXPECT_EQ(messageOf([&] { chart.Insert(std::move(again)); }), "Trying to add duplicate key");
}

TEST(RecordLists, CodeLookUps)
{
    TTax_Categories taxes;
    // Added first, "G" gets LRN 1 and "F" gets LRN 2, although the list sorts "F" before "G". The
    // look-ups by number below depend on this order of adding, and Tax_At(0) on the order of
    // codes.
    taxes.Add(tax("G", 10000));
    taxes.Add(tax("F"));
    EXPECT_EQ(taxes.FindByCode(QString()), nullptr);
    EXPECT_EQ(taxes.FindByCode("G")->Rate, 10000);
    // A longer key must not match on its leading characters, or "GX" would find "G".
    EXPECT_EQ(taxes.FindByCode("GX"), nullptr);
    EXPECT_EQ(taxes.RateByCode("G"), 10000);
    // An unknown code gives the rate 0, the same answer as for "F", which was added with a rate of
    // 0. A caller that has to tell the two apart needs FindByCode.
    EXPECT_EQ(taxes.RateByCode("Z"), 0);
    EXPECT_EQ(taxes.RateByLRN(1), 10000);
    EXPECT_EQ(taxes.RateByLRN(9), 0);
    EXPECT_EQ(taxes.CodeByLRN(2), "F");
    EXPECT_EQ(taxes.CodeByLRN(9), "");
    // The two misses differ: an empty code gives 0, the number of a record not yet numbered, while
    // a code that is not in the list gives -1.
    EXPECT_EQ(taxes.LRNByCode(""), 0);
    EXPECT_EQ(taxes.LRNByCode("F"), 2);
    EXPECT_EQ(taxes.LRNByCode("Z"), -1);
    EXPECT_EQ(taxes.Tax_At(0)->Code.text(), "F"); // code order

    TItems items;
    TPayment_Terms terms;
    EXPECT_EQ(items.FindByCode(""), nullptr);
    EXPECT_EQ(terms.FindByCode(""), nullptr);

    TCustomers customers;
    // An empty code is accepted here and takes LRN 1, which is why "ABCDEFGH" is found under 2
    // below.
    customers.Add(customer(""));
    customers.Add(customer("ABCDEFGH"));
    // Characters after the eighth do not count in the search, so this ten-character key finds the
    // eight-character code.
    EXPECT_EQ(customers.FindByCode("ABCDEFGHIJ")->Rec.Code.text(), "ABCDEFGH");
    ASSERT_NE(customers.FindByCode(""), nullptr); // searched like any other code
    EXPECT_EQ(customers.FindByLRN(2)->Rec.Code.text(), "ABCDEFGH");

    TChart chart;
    auto account = NewRecord<Account_Rec>();
    account->Account_Code.assign("4000");
    account->Account_Description.assign("Sales");
    chart.Insert(std::move(account));
    EXPECT_TRUE(chart.Exists("4000"));
    // An empty account code simply does not exist, and a description asked for an unknown account
    // comes back empty instead of raising.
    EXPECT_FALSE(chart.Exists(""));
    EXPECT_EQ(chart.AccountDescription("4000"), "Sales");
    EXPECT_EQ(chart.AccountDescription("9999"), "");
}

TEST(RecordLists, CustomersByNumberFollowEveryChangeOfTheList)
{
    TCustomers customers;
    // The yardstick for FindByLRN: the first match in list order, which is order by code. When two
    // customers share a number, the one with the lower code is therefore the right answer.
    const auto walked = [&](qint32 lrn) -> TCustomer* {
        for (TCustomer* c : customers)
            if (c->Rec.LRN == lrn) return c;
        return nullptr;
    };
    customers.Add(customer("MID", 5));
    customers.Add(customer("ZED", 2));
    // The steps build on each other and must stay in this order. For example "ZED" and "ABC" both
    // hold number 2 until the deletion removes "ZED", after which 2 must still find "ABC".
    const struct
    {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"nothing yet", [] {}},
        {"added", [&] { customers.Add(customer("AAA")); }},
        {"added, its code taken", [&] { customers.Add(customer("MID", 9)); }},
        {"a number shared, the later one first by code", [&] { customers.Add(customer("ABC", 2)); }},
        {"deleted", [&] { customers.DeleteAndFree(customers.FindByCode("ZED")); }},
        {"replaced in place", [&] {
             // The whole record is overwritten through the pointer and no method of the list is
             // told. FindByLRN must still notice: afterwards 5 finds nobody and 7 finds "MID".
             Customer_Rec rec = customers.FindByCode("MID")->Rec;
             rec.LRN = 7;
             customers.FindByCode("MID")->Rec = rec;
         }},
        {"another company", [&] {
             // Number 5 was in use earlier in the test, so anything remembered from before FreeAll
             // would show up here as a wrong customer.
             customers.FreeAll();
             customers.Add(customer("NEW", 5));
         }},
    };
    for (const auto& s : steps) {
        s.change();
        // The range covers the numbers in use, the gaps between them and some beyond the highest,
        // so stale hits are caught as well as lost ones.
        for (qint32 lrn = 0; lrn <= 12; ++lrn)
            ASSERT_EQ(customers.FindByLRN(lrn), walked(lrn)) << s.step << ", customer " << lrn;
    }
}

TEST(RecordLists, CustomerWithATakenCodeGetsAFreeOne)
{
    TCustomers customers;
    QStringList codes;
    for (int i = 0; i < 6; ++i) {
        auto c = customer("SMITH");
        // Add takes the customer over and may change its code, so the pointer is taken before the
        // move and the code read after it.
        TCustomer* raw = c.get();
        customers.Add(std::move(c));
        codes << raw->Rec.Code.text();
    }
    // A taken code first grows by an "A" at a time until it is eight characters long: SMITH,
    // SMITHA, SMITHAA, SMITHAAA. After that the eighth character is raised instead, giving
    // SMITHAAB and SMITHAAC.
    EXPECT_EQ(codes, (QStringList{"SMITH", "SMITHA", "SMITHAA", "SMITHAAA", "SMITHAAB", "SMITHAAC"}));

    // An eighth character of "Z" that is taken cannot be raised further.
    customers.Add(customer("ABCDEFGZ"));
    EXPECT_EQ(messageOf([&] { customers.Add(customer("ABCDEFGZ")); }), "Trying to add duplicate key");
    EXPECT_EQ(customers.Count(), 7);
    // Six customers named SMITH and the first "ABCDEFGZ" use numbers 1 to 7. The refused one has
    // used up 8 although the count stays at 7.
    EXPECT_EQ(customers.LastLRN(), 8);
}

TEST(RecordLists, EmptyListsWriteNothingAndSectionsRoundTrip)
{
    TPayment_Terms terms;
    TIOStream empty;
    terms.SaveToStream(empty);
    // An empty list leaves out even its section token, so a reader sees no trace of the section.
    EXPECT_EQ(empty.Size(), 0);

    auto t = NewRecord<Payment_Terms_Rec>();
    t->Code.assign("N7D");
    terms.Add(std::move(t));
    TIOStream stream;
    terms.SaveToStream(stream);
    stream.SetPosition(0);
    ASSERT_EQ(stream.ReadToken(), 50); // the system object reads the section token
    TPayment_Terms loaded;
    loaded.LoadFromStream(stream);
    // Loading must consume the section to its very end, because whatever follows in the stream is
    // read from that position.
    EXPECT_TRUE(stream.AtEnd());
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.Payment_Terms_At(0)->Code.text(), "N7D");
    EXPECT_EQ(loaded.LastLRN(), 1);
}

TEST(RecordLists, UnknownTokensNameTheirListUnit)
{
    struct Case
    {
        std::function<void(TIOStream&)> load;
        // Each body is a single byte that the list's reader does not know, and the message shows
        // it in decimal: "\x28" is 40. The message starts with a unit name such as cuList, not
        // with the name of the class.
        QByteArray body;
        const char* message;
    };
    TCustomers customers;
    TLedger ledger;
    TTax_Categories taxes;
    TPayment_Terms terms;
    TItems items;
    TInvoices invoices;
    TReceipts receipts;
    TQuotes quotes;
    TCreditNotes credits;
    TChart chart;
    const Case cases[] = {
        {[&](TIOStream& s) { customers.LoadFromStream(s); }, "\x28", "cuList Error: Unknown token 40"},
        {[&](TIOStream& s) { ledger.LoadFromStream(s); }, "\x23", "leList Error: Unknown token 35"},
        {[&](TIOStream& s) { taxes.LoadFromStream(s); }, "\x32", "txList Error: Unknown token 50"},
        {[&](TIOStream& s) { terms.LoadFromStream(s); }, "\x3c", "ptList Error: Unknown token 60"},
        {[&](TIOStream& s) { items.LoadFromStream(s); }, "\x46", "itList Error: Unknown token 70"},
        {[&](TIOStream& s) { invoices.LoadFromStream(s); }, "\x52", "ihList Error: Unknown token 82"},
        {[&](TIOStream& s) { receipts.LoadFromStream(s); }, "\x48", "rhList Error: Unknown token 72"},
        {[&](TIOStream& s) { quotes.LoadFromStream(s); }, "\x48", "qhList Error: Unknown token 72"},
        {[&](TIOStream& s) { credits.LoadFromStream(s); }, "\x48", "chList Error: Unknown token 72"},
        {[&](TIOStream& s) { chart.LoadFromStream(s); }, "\x14", "acList Error: Unknown token 20"},
    };
    for (const Case& c : cases) {
        TIOStream stream(c.body);
        EXPECT_EQ(messageOf([&] { c.load(stream); }), QString::fromLatin1(c.message));
    }
}

TEST(RecordLists, DocumentListsFindEveryRecordNumberWhateverTheGaps)
{
    TReceipts receipts;
    // The steps below also use this walk to pick the receipts they delete, so the setup does not
    // lean on the look-up being tested.
    const auto walked = [&](qint32 lrn) -> Receipt_Header_Rec* {
        for (Receipt_Header_Rec* r : receipts)
            if (r->LRN == lrn) return r;
        return nullptr;
    };
    const auto add = [&](qint32 lrn) { receipts.Add(withLRN<Receipt_Header_Rec>(lrn)); };
    // Position and number part company step by step. While 1 to 6 are all there, receipt 4 sits at
    // index 3; once 3 is deleted it sits at index 2, and after the last step the list holds 2, 4,
    // 5, 6 and 20.
    const struct
    {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"empty", [] {}},
        {"numbered without gaps", [&] {
             for (qint32 lrn = 1; lrn <= 6; ++lrn)
                 add(lrn);
         }},
        {"a gap in the middle", [&] { receipts.DeleteAndFree(walked(3)); }},
        {"numbers far apart", [&] {
             add(20);
             add(21);
         }},
        {"the last taken out", [&] { receipts.DeleteAndFree(walked(21)); }},
        {"the first taken out", [&] { receipts.DeleteAndFree(walked(1)); }},
    };
    for (const auto& s : steps) {
        s.change();
        for (qint32 lrn = -2; lrn <= 24; ++lrn)
            ASSERT_EQ(receipts.FindByLRN(lrn), lrn == -1 ? nullptr : walked(lrn)) << s.step << ", receipt " << lrn;
        // At the ends of the range, arithmetic that turns a number into a position could overflow,
        // so these two are tried after every step, the empty list included.
        for (const qint32 lrn : {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()})
            EXPECT_EQ(receipts.FindByLRN(lrn), nullptr) << s.step;
    }
}

TEST(RecordLists, DocumentListsLookUpByNumberAndKeepLinesInChainOrder)
{
    TInvoices invoices;
    // Added out of order on purpose: the list sorts by LRN, so the invoice numbered 2 must come
    // out at index 0.
    for (qint32 lrn : {5, 2, 9}) {
        auto h = withLRN<Invoice_Header_Rec>(lrn);
        h->Reference_No = lrn * 10;
        for (int i = 1; i <= 3; ++i) {
            auto line = NewRecord<Invoice_Detail_Rec>();
            line->Sequence_No = i;
            line->Amount = lrn * 100 + i;
            AddInvoiceLine(*h, std::move(line));
        }
        invoices.Add(std::move(h));
    }
    EXPECT_EQ(invoices.Invoice_Header_At(0)->LRN, 2);
    EXPECT_EQ(invoices.FindByLRN(9)->Reference_No, 90);
    EXPECT_EQ(invoices.FindByLRN(-1), nullptr);
    EXPECT_EQ(invoices.FindByLRN(4), nullptr);
    EXPECT_EQ(invoices.FindByReference(50)->LRN, 5);

    // The lines object is built from the header's chain, in the order in which AddInvoiceLine
    // appended the lines.
    TInvoice_Lines lines(*invoices.FindByLRN(5));
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines.First(), 0);
    EXPECT_EQ(lines.Last(), 2);
    EXPECT_EQ(lines.Invoice_Detail_At(2)->Sequence_No, 3);
    // The amounts are 501, 502 and 503, which add up to 1506. For invoice 9 below they are 901,
    // 902 and 903, hence 2706.
    EXPECT_EQ(lines.TotalAmount(), 1506);

    // Saved and loaded again: header, then its lines.
    TIOStream stream;
    invoices.SaveToStream(stream);
    // Skips the one-byte section token, because LoadFromStream expects the caller to have read it
    // already.
    stream.SetPosition(1);
    TInvoices loaded;
    loaded.LoadFromStream(stream);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(TInvoice_Lines(*loaded.FindByLRN(9)).TotalAmount(), 2706);
    EXPECT_EQ(loaded.LastLRN(), 9);

    FreeInvoiceLines(*invoices.FindByLRN(5));
    // Both ends must be cleared together. A Last_Line left behind would point at a freed line, and
    // the next append would go through it.
    EXPECT_EQ(invoices.FindByLRN(5)->First_Line, nullptr);
    EXPECT_EQ(invoices.FindByLRN(5)->Last_Line, nullptr);
    // A lower value is ignored, since the numbers up to 9 are already in use.
    invoices.SetLastLRN(4);
    EXPECT_EQ(invoices.LastLRN(), 9);
}

// The first document of a number as a walk of the list finds it, which the
// kept look-up must match after every change.
template <class List> auto* walkedByNumber(const List& list, qint32 number)
{
    for (auto* h : list)
        if (h->Reference_No == number) return h;
    // Both return statements must deduce the same pointer type, and a bare nullptr would not. The
    // cast gives it the type that At returns.
    return static_cast<decltype(list.At(0))>(nullptr);
}

// The first number above last that no document in the list holds. The walk ends because a list of
// finite length cannot hold every number.
template <class List> qint32 walkedFirstFree(const List& list, qint32 last)
{
    qint32 number = last + 1;
    while (walkedByNumber(list, number))
        ++number;
    return number;
}

TEST(RecordLists, DocumentNumbersFollowEveryChangeOfTheList)
{
    TInvoices invoices;
    const auto addInvoice = [&](qint32 lrn, qint32 number) {
        auto h = withLRN<Invoice_Header_Rec>(lrn);
        h->Reference_No = number;
        // The pointer is good only while the list keeps the invoice. The draft's pointer is last
        // used in the step that numbers it, before the first FreeAll.
        Invoice_Header_Rec* raw = h.get();
        invoices.Add(std::move(h));
        return raw;
    };
    for (qint32 n = 1; n <= 6; ++n)
        addInvoice(n, n * 10);
    Invoice_Header_Rec* draft = addInvoice(7, 0);

    // The steps run in order on one list. Those that write Reference_No straight into a record
    // already in the list call NoteNumber afterwards, since the list cannot see the assignment.
    const struct
    {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"nothing yet", [] {}},
        {"added", [&] { addInvoice(8, 80); }},
        {"added out of record order", [&] { addInvoice(0, 90); }},
        {"voided", [&] { invoices.FindByReference(30)->DateVoided = 1; }},
        {"deleted", [&] { invoices.DeleteAndFree(invoices.FindByReference(20)); }},
        {"a draft numbered", [&] {
             draft->Reference_No = 70;
             invoices.NoteNumber(draft);
         }},
        {"a number shared, the record added later after the first", [&] { addInvoice(20, 40); }},
        {"a number shared, the earlier record added last", [&] {
             invoices.DeleteAndFree(invoices.FindByLRN(5));
             addInvoice(21, 50);
             // Now the record added last comes first in LRN order, so 50 must change over from
             // invoice 21 to invoice 5.
             addInvoice(5, 50);
         }},
        {"renumbered in place, as FinalizeInvoice does", [&] {
             Invoice_Header_Rec* h = invoices.FindByReference(60);
             h->Reference_No = 65;
             // NoteNumber is given only the record with its new number. The old number 60 must
             // nevertheless stop finding it, and 65 must start to.
             invoices.NoteNumber(h);
         }},
        {"read again", [&] {
             TIOStream stream;
             invoices.SaveToStream(stream);
             stream.SetPosition(1);
             invoices.FreeAll();
             invoices.LoadFromStream(stream);
         }},
        {"another company", [&] {
             invoices.FreeAll();
             addInvoice(1, 500);
             addInvoice(2, 10);
         }},
    };
    for (const auto& s : steps) {
        s.change();
        // Starting at 0 takes in the draft: while it has no number of its own, a search for 0
        // finds it, and once it is numbered 70 the search finds nothing.
        for (qint32 number = 0; number <= 130; ++number)
            ASSERT_EQ(invoices.FindByReference(number), walkedByNumber(invoices, number))
                << s.step << ", number " << number;
        // At first 20 is taken, so the first free number after 19 is 21; once invoice 20 is
        // deleted the answer becomes 20 itself.
        for (qint32 last : {0, 5, 10, 19, 40, 60, 80})
            EXPECT_EQ(invoices.FirstFreeNumberAfter(last), walkedFirstFree(invoices, last)) << s.step << ", after " << last;
    }
    EXPECT_EQ(invoices.FindByReference(10)->LRN, 2);
    EXPECT_EQ(invoices.FindByReference(500)->LRN, 1);
}

TEST(RecordLists, RemoveReceiptLineMendsTheChain)
{
    struct Case
    {
        int remove; // position of the line taken out
        QList<int> left;
    };
    // The three cases take out the first, the middle and the last line, which sit differently in
    // the chain: the first hangs from the header, the others from a line before them, and the last
    // is also what Last_Line points to.
    const Case cases[] = {{0, {2, 3}}, {1, {1, 3}}, {2, {1, 2}}};
    for (const Case& c : cases) {
        Receipt_Header_Rec header;
        QList<Receipt_Detail_Rec*> lines;
        for (int i = 1; i <= 3; ++i) {
            auto line = NewRecord<Receipt_Detail_Rec>();
            line->Sequence_No = i;
            lines << AddReceiptLine(header, std::move(line));
        }
        RemoveReceiptLine(header, lines[c.remove]);
        QList<int> left;
        for (const Receipt_Detail_Rec* l = header.First_Line.get(); l; l = l->Next.get())
            left << l->Sequence_No;
        EXPECT_EQ(left, c.left) << c.remove;
        // When the last line goes, Last_Line must move back to its predecessor: taking out
        // position 2 leaves 1 and 2, and Last_Line is 2.
        EXPECT_EQ(header.Last_Line->Sequence_No, c.left.last()) << c.remove;
    }
    Receipt_Header_Rec one;
    // A single line is both first and last, so removing it has to clear both pointers.
    Receipt_Detail_Rec* only = AddReceiptLine(one, NewRecord<Receipt_Detail_Rec>());
    RemoveReceiptLine(one, only);
    EXPECT_EQ(one.First_Line, nullptr);
    EXPECT_EQ(one.Last_Line, nullptr);
}

TEST(RecordLists, LedgerOrderLookUpsAndTheCustomerIndexFlag)
{
    TLedger ledger;
    struct E
    {
        qint32 customer;
        Date date;
        quint8 type;
        qint32 doc;
        qint32 reference;
    };
    // The entries get LRNs 1 to 4 in this order. Document 5 appears as an invoice and as a
    // receipt, so the look-ups below only succeed if they compare the type as well as the number.
    const E entries[] = {{2, 100, ldInvoice, 3, 30},
                         {1, 200, ldInvoice, 5, 50},
                         {1, 100, ldReceipt, 5, 7},
                         {1, 100, ldInvoice, 4, 40}};
    for (const E& e : entries) {
        auto r = NewRecord<Ledger_Rec>();
        r->Customer = e.customer;
        r->Date = e.date;
        r->Document_Type = e.type;
        r->Document_ID = e.doc;
        r->Reference = e.reference;
        ledger.Add(std::move(r));
    }
    QList<qint32> order;
    for (const Ledger_Rec* r : ledger)
        order << r->LRN;
    EXPECT_EQ(order, (QList<qint32>{3, 4, 2, 1})); // customer, date, LRN

    EXPECT_EQ(ledger.FindLRN(ldInvoice, 5)->LRN, 2);
    EXPECT_EQ(ledger.FindLRN(ldQuote, 5), nullptr);
    EXPECT_EQ(ledger.FindByReference(ldReceipt, 7)->LRN, 3);
    // A type outside 0 to 9 raises, unlike a valid type without a matching entry, which gives
    // nullptr as ldQuote does above.
    EXPECT_EQ(
        messageOf([&] { ledger.FindLRN(10, 1); }),
        "TLedger.FindLRN : Document Type (10) failed test : Must be between or equal to Min (0) and Max (9)");

    auto invoiceEntries = ledger.DocumentView(ldInvoice);
    QList<qint32> documents;
    for (const Ledger_Rec* r : *invoiceEntries)
        documents << r->Document_ID;
    // Only invoice entries are in the view, sorted by document: their LRNs would read 1, 4, 2.
    EXPECT_EQ(documents, (QList<qint32>{3, 4, 5}));
    auto twice = NewRecord<Ledger_Rec>();
    twice->Document_Type = ldInvoice;
    twice->Document_ID = 4;
    Ledger_Rec* second = twice.get();
    // The ledger itself accepts a second entry for invoice 4. It is building the view that refuses
    // it, so the entry is deleted again before the test goes on.
    ledger.Add(std::move(twice));
    EXPECT_EQ(messageOf([&] { ledger.DocumentView(ldInvoice); }), "Trying to add duplicate key");
    ledger.DeleteAndFree(second);

    // The flag is set by hand before each change, so that each check shows that this one change,
    // Delete, DeleteAndFree or Add, has cleared it.
    ledger.SetCustomerIndexValid(true);
    auto removed = ledger.Delete(ledger.FindLRN(ldReceipt, 5));
    EXPECT_FALSE(ledger.CustomerIndexValid());
    ledger.SetCustomerIndexValid(true);
    ledger.DeleteAndFree(ledger.FindLRN(ldInvoice, 3));
    EXPECT_FALSE(ledger.CustomerIndexValid());
    ledger.SetCustomerIndexValid(true);
    ledger.Add(NewRecord<Ledger_Rec>());
    EXPECT_FALSE(ledger.CustomerIndexValid());
}

// Records read from a file are taken at once only when adding them one by one
// would give the same list: in order, numbered, each batch after the one
// before and the first after the list's last. Otherwise nothing is taken,
// and the reader adds them one by one.
TEST(RecordLists, ReadRecordsAreTakenAtOnceOnlyWhenInOrder)
{
    const auto entry = [](qint32 customer, Date date, qint32 lrn) {
        auto r = NewRecord<Ledger_Rec>();
        r->Customer = customer;
        r->Date = date;
        r->LRN = lrn;
        return r;
    };
    struct Case
    {
        const char* name;
        std::vector<std::vector<std::tuple<qint32, Date, qint32>>> batches; // customer, date, LRN
        bool taken;
    };
    // The ledger sorts by customer, date and LRN, so {1, 10, 4} comes before {1, 20, 2} although
    // its number is higher. Each refused case breaks a single condition, and an empty batch
    // between two others does no harm.
    const Case cases[] = {
        {"in order over three batches, one empty", {{{1, 10, 4}, {1, 20, 2}}, {}, {{2, 5, 9}, {3, 1, 1}}}, true},
        {"out of order within a batch", {{{1, 20, 2}, {1, 10, 4}}}, false},
        {"a batch before the one ahead of it", {{{2, 5, 9}}, {{1, 10, 4}}}, false},
        {"an equal key across batches", {{{1, 10, 4}}, {{1, 10, 4}}}, false},
        {"a record without its number", {{{1, 10, 4}, {1, 20, 0}}}, false},
        {"before the list's last", {{{0, 1, 3}}}, false},
    };
    for (const Case& c : cases) {
        TLedger ledger;
        ledger.Add(entry(0, 50, 7)); // already there: the first read must come after it
        ledger.SetCustomerIndexValid(true);
        // Sized once and not grown afterwards, because batches keeps pointers to its elements.
        std::vector<RecordBatch<Ledger_Rec>> read(c.batches.size());
        std::vector<RecordBatch<Ledger_Rec>*> batches;
        std::vector<RecordReadOrder> orders;
        for (size_t i = 0; i < c.batches.size(); ++i) {
            for (const auto& [customer, date, lrn] : c.batches[i])
                read[i].push_back(entry(customer, date, lrn));
            batches.push_back(&read[i]);
            orders.push_back(ReadOrderOf<TLedger>(read[i]));
        }
        std::vector<std::function<void()>> moves;
        // PrepareTakeRead answers whether the batches can be taken and fills moves with the work
        // to be done. On a refusal it must leave the ledger and moves untouched, so that the
        // caller can fall back on Add.
        ASSERT_EQ(ledger.PrepareTakeRead(batches, orders, moves), c.taken) << c.name;
        if (!c.taken) {
            EXPECT_EQ(ledger.Count(), 1) << c.name;
            EXPECT_TRUE(moves.empty()) << c.name;
            continue;
        }
        for (const auto& move : moves)
            move();
        QList<qint32> order;
        for (const Ledger_Rec* r : ledger)
            order << r->LRN;
        // Entry 7 was there first, then come customer 1 by date (4, 2), customer 2 (9) and
        // customer 3 (1). These numbers belong to the one case marked as taken; another such case
        // would need its own expected order.
        EXPECT_EQ(order, (QList<qint32>{7, 4, 2, 9, 1})) << c.name;
        // The counter follows the highest number read, 9, and not that of the last entry, which is
        // 1.
        EXPECT_EQ(ledger.LastLRN(), 9) << c.name;
        EXPECT_FALSE(ledger.CustomerIndexValid()) << c.name;
        for (const auto& batch : read)
            EXPECT_TRUE(batch.empty()) << c.name;
        // The next record added is numbered after them, and in its place.
        ledger.Add(entry(1, 15, 0));
        // Customer 1 on date 15 falls between dates 10 and 20, at index 2 behind entries 7 and 4.
        EXPECT_EQ(ledger.At(2)->LRN, 10) << c.name;
    }
}

TEST(RecordLists, LedgerDetailsAddUpOnTheirEntry)
{
    EXPECT_EQ(messageOf([] { Add_Ledger_Detail_Rec(nullptr, 1, QString(), 5); }),
              "leList.Add_Ledger_Detail_Rec : pLedger_Rec failed test : Must be Assigned");
    Ledger_Rec entry;
    entry.LRN = 12;
    entry.Amount = 100;
    // An amount of 0 adds no detail at all, even with a note, so the entry's chain stays empty.
    Add_Ledger_Detail_Rec(&entry, 0, QStringLiteral("nothing"), 0);
    EXPECT_EQ(entry.First_Detail, nullptr);
    Add_Ledger_Detail_Rec(&entry, 146100, QStringLiteral("part é"), 25);
    Add_Ledger_Detail_Rec(&entry, 146101, QString(), -5);
    TLedger_Detail details(entry);
    ASSERT_EQ(details.Count(), 2);
    EXPECT_EQ(details.Ledger_Detail_At(0)->Ledger, 12);
    // Notes are stored as single-byte text: the "é" becomes the one byte E9 and not a UTF-8 pair.
    EXPECT_EQ(details.Ledger_Detail_At(0)->Notes, QByteArray("part \xe9"));
    EXPECT_EQ(details.TotalAmount(), 20);
    // Each detail is also added to its entry: 100 + 25 - 5 gives 120, while the details alone come
    // to 20.
    EXPECT_EQ(entry.Amount, 120);
}

TEST(RecordViews, SortedDocumentViewOrdersByDocumentAndRefusesASecondEntry)
{
    // The view only refers to records, so this vector owns them. It is declared before the view
    // and thus destroyed after it, and when it grows the records themselves stay where they are.
    std::vector<std::unique_ptr<Ledger_Rec>> owned;
    TSortedDocumentView view;
    for (qint32 doc : {3, 5, 4}) {
        owned.push_back(NewRecord<Ledger_Rec>());
        owned.back()->Document_ID = doc;
        view.Add(owned.back().get());
    }
    QList<qint32> order;
    for (const Ledger_Rec* r : view)
        order << r->Document_ID;
    EXPECT_EQ(order, (QList<qint32>{3, 4, 5}));
    owned.push_back(NewRecord<Ledger_Rec>());
    owned.back()->Document_ID = 5;
    EXPECT_EQ(messageOf([&] { view.Add(owned.back().get()); }), "Trying to add duplicate key");
    EXPECT_EQ(view.FindByDocumentID(4)->Document_ID, 4);
    // 0 and 6 lie just outside the stored documents 3 to 5, so the search is tried past both of
    // its ends.
    EXPECT_EQ(view.FindByDocumentID(0), nullptr);
    EXPECT_EQ(view.FindByDocumentID(6), nullptr);
}

TEST(RecordViews, ReceiptLinesByInvoiceWithoutRenumbering)
{
    TReceipts receipts;
    // receipt LRN, voided, the invoices its lines pay
    const std::tuple<qint32, bool, QList<qint32>> data[] = {
        {1, false, {7, 0}}, {2, true, {7}}, {3, false, {9, 7}}};
    for (const auto& [lrn, voided, invoices] : data) {
        auto r = withLRN<Receipt_Header_Rec>(lrn);
        r->DateVoided = voided ? 146200 : 0;
        for (qint32 inv : invoices) {
            auto line = NewRecord<Receipt_Detail_Rec>();
            line->Invoice = inv;
            line->LRN = 100 + inv; // stored numbers the view must leave alone
            line->Receipt_Header = lrn;
            line->Discount_Amount = lrn;
            AddReceiptLine(*r, std::move(line));
        }
        receipts.Add(std::move(r));
    }
    TSortedReceiptLines sorted(receipts);
    // The lines of the voided receipt 2 are left out: two lines from receipt 1 and two from
    // receipt 3 remain.
    ASSERT_EQ(sorted.Count(), 4);
    auto lines = sorted.LinesOfInvoice(7);
    ASSERT_EQ(lines->Count(), 2);
    EXPECT_EQ(lines->Receipt_Detail_At(0)->Receipt_Header, 1);
    EXPECT_EQ(lines->Receipt_Detail_At(1)->Receipt_Header, 3);
    // Each line's discount equals its receipt's number, so receipts 1 and 3 give 4; a total of 6
    // would mean that the voided receipt 2 had slipped in.
    EXPECT_EQ(lines->TotalDiscount(), 4);
    EXPECT_EQ(sorted.LinesOfInvoice(0)->Count(), 0); // even though a line names invoice 0
    EXPECT_EQ(sorted.LinesOfInvoice(8)->Count(), 0);
    EXPECT_EQ(receipts.FindByLRN(1)->First_Line->LRN, 107);

    // The save numbers the live lines 1..n; the voided receipt's line keeps its number.
    RenumberReceiptLines(receipts);
    QList<qint32> numbers;
    for (const Receipt_Header_Rec* r : receipts)
        for (const Receipt_Detail_Rec* l = r->First_Line.get(); l; l = l->Next.get())
            numbers << l->LRN;
    // Numbering follows the receipts and their chains, not the invoices: receipt 1 gets 1 and 2,
    // the voided one keeps 107, and receipt 3 gets 3 and 4, its line for invoice 9 before the one
    // for invoice 7.
    EXPECT_EQ(numbers, (QList<qint32>{1, 2, 107, 3, 4}));
}

TEST(RecordViews, CustomerDocumentViews)
{
    TInvoices invoices;
    // LRN, customer, number, voided, balance
    const std::tuple<qint32, qint32, qint32, bool, Money> invoiceData[] = {{1, 1, 11, false, 0},
                                                                           {2, 1, 0, false, 50},
                                                                           {3, 2, 13, false, 50},
                                                                           {4, 1, 14, true, 50},
                                                                           {5, 1, 15, false, 50}};
    for (const auto& [lrn, cust, number, voided, balance] : invoiceData) {
        auto h = withLRN<Invoice_Header_Rec>(lrn);
        h->Customer = cust;
        h->Reference_No = number;
        h->DateVoided = voided ? 146200 : 0;
        h->Balance = balance;
        invoices.Add(std::move(h));
    }
    auto lrns = [](const auto& view) {
        QList<qint32> out;
        for (const auto* r : view)
            out << r->LRN;
        return out;
    };
    // Invoice 2 drops out because it has no number, 3 belongs to another customer and 4 is voided.
    // The unpaid view also drops invoice 1, whose balance is 0.
    EXPECT_EQ(lrns(TCustomerInvoices(invoices, 1)), (QList<qint32>{1, 5}));
    EXPECT_EQ(lrns(TUnpaidCustomerInvoices(invoices, 1)), (QList<qint32>{5}));

    TCreditNotes credits;
    for (const auto& [lrn, cust, voided, balance] :
         std::initializer_list<std::tuple<qint32, qint32, bool, Money>>{
             {1, 1, false, 30}, {2, 1, false, 0}, {3, 1, true, 20}, {4, 1, false, 12}}) {
        auto c = withLRN<Credit_Note_Header_Rec>(lrn);
        c->Customer = cust;
        c->DateVoided = voided ? 146200 : 0;
        c->Balance = balance;
        credits.Add(std::move(c));
    }
    TUnpaidCustomerCredit_Notes unpaid(credits, 1);
    // No number is set on these credit notes, and the view lists them all the same; only the
    // voided one and the one with a zero balance are left out.
    EXPECT_EQ(lrns(unpaid), (QList<qint32>{1, 4}));
    EXPECT_EQ(unpaid.TotalBalance(), 42);

    TReceipts receipts;
    // LRN, date, number, voided, unallocated, receipted
    const std::tuple<qint32, Date, qint32, bool, Money, Money> receiptData[] = {
        {1, 300, 5, false, 100, 0}, {2, 200, 9, false, 50, 10}, {3, 200, 4, false, 70, 70},
        {4, 200, 6, false, 30, 0},  {5, 100, 1, true, 80, 0},   {6, 300, 2, false, 20, 5}};
    for (const auto& [lrn, date, number, voided, unallocated, receipted] : receiptData) {
        auto r = withLRN<Receipt_Header_Rec>(lrn);
        r->Customer = 1;
        r->Date = date;
        r->Reference_No = number;
        r->DateVoided = voided ? 146200 : 0;
        r->Total_Unallocated = unallocated;
        r->Unallocated_Receipted = receipted;
        receipts.Add(std::move(r));
    }
    TReceiptCredit_View credit(receipts, 1);
    EXPECT_EQ(lrns(credit), (QList<qint32>{4, 2, 6, 1})); // date, then number
    // Each receipt counts with its unallocated amount less what has been receipted: 100, 50 - 10,
    // 30 and 20 - 5. Receipt 3 comes to 70 - 70 = 0 and receipt 5 is voided, so neither is listed.
    EXPECT_EQ(credit.UnallocatedTotal(), 100 + 40 + 30 + 15);
}

TEST(RecordViews, ViewsNeitherNumberNorRenameNorFree)
{
    TCustomers customers;
    customers.Add(customer("SMITH"));
    customers.Add(customer("JONES"));
    {
        TCustomerView view;
        view.Add(customers.FindByCode("SMITH"));
        view.Add(customers.FindByCode("JONES"));
        EXPECT_EQ(view.Customer_At(0)->Rec.Code.text(), "JONES");
        // The owning list would have renamed a second "SMITH" to "SMITHA". A view must refuse it
        // instead, since renaming would change the customer that the list holds.
        EXPECT_EQ(messageOf([&] { view.Add(customers.FindByCode("SMITH")); }), "Trying to add duplicate key");
        EXPECT_EQ(customers.FindByCode("SMITH")->Rec.Code.text(), "SMITH");
        view.Clear();
    }
    EXPECT_EQ(customers.Count(), 2);

    TTax_Categories taxes;
    auto zero = tax("Z");
    Tax_Rec* raw = zero.get();
    {
        TTax_CategoriesView view;
        view.Add(raw); // not in any list yet, LRN 0
        EXPECT_EQ(raw->LRN, 0);
    }
    // The record has outlived the view that held it, and it gets its number only now, from the
    // list that takes it over.
    taxes.Add(std::move(zero));
    EXPECT_EQ(raw->LRN, 1);

    TInvoices invoices;
    for (const auto& [lrn, date] :
         std::initializer_list<std::pair<qint32, Date>>{{1, 300}, {2, 100}, {3, 300}, {4, 200}}) {
        auto h = withLRN<Invoice_Header_Rec>(lrn);
        h->Date = date;
        invoices.Add(std::move(h));
    }
    TInvoiceView byDate;
    for (Invoice_Header_Rec* h : invoices)
        byDate.Add(h);
    // This view accepts the same invoice twice, unlike the customer view above, which raises on an
    // equal key. Its order is by date and then LRN, so both copies of 3 stand at the end.
    byDate.Add(invoices.FindByLRN(3)); // an equal key is kept
    QList<qint32> order;
    for (const Invoice_Header_Rec* h : byDate)
        order << h->LRN;
    EXPECT_EQ(order, (QList<qint32>{2, 4, 1, 3, 3}));
    EXPECT_EQ(byDate.FindByLRN(4)->Date, 200);
}

TEST(Customers, AddressTextAndCounts)
{
    struct Case
    {
        const char* mail[3];
        const char* street[3];
        const char* common[2];
        const char* text;
    };
    // The first case has a mailing address, so the street lines are ignored; the second has none
    // and uses them. The common lines follow in either case, and empty parts add no separator.
    const Case cases[] = {
        {{"PO Box 1", "", "Town"}, {"1 Main St", "", ""}, {"NSW", "2000"}, "PO Box 1, Town, NSW, 2000"},
        {{"", "", ""}, {"1 Main St", "Suburb", ""}, {"", "2000"}, "1 Main St, Suburb, 2000"},
        {{"", "", ""}, {"", "", ""}, {"", ""}, ""},
    };
    TCustomers customers;
    for (const Case& c : cases) {
        TCustomer cust;
        cust.Rec.Address_Mailing1.assign(c.mail[0]);
        cust.Rec.Address_Mailing2.assign(c.mail[1]);
        cust.Rec.Address_Mailing3.assign(c.mail[2]);
        cust.Rec.Address_Street1.assign(c.street[0]);
        cust.Rec.Address_Street2.assign(c.street[1]);
        cust.Rec.Address_Street3.assign(c.street[2]);
        cust.Rec.Address_Common4.assign(c.common[0]);
        cust.Rec.Address_Common5.assign(c.common[1]);
        EXPECT_EQ(customers.AddressText(cust, ", "), QString::fromLatin1(c.text));
    }

    auto a = customer("A");
    a->Rec.Envelope_Required = true;
    a->Rec.Label_Required = true;
    auto b = customer("B");
    b->Rec.Label_Required = true;
    customers.Add(std::move(a));
    customers.Add(std::move(b));
    EXPECT_EQ(customers.EnvelopeCount(), 1);
    EXPECT_EQ(customers.LabelCount(), 2);
}

TEST(Customers, CustomerItemAndItsLedgerView)
{
    TLedger ledger;
    for (const auto& [cust, date] :
         std::initializer_list<std::pair<qint32, Date>>{{1, 300}, {2, 100}, {1, 100}}) {
        auto e = NewRecord<Ledger_Rec>();
        e->Customer = cust;
        e->Date = date;
        ledger.Add(std::move(e));
    }
    TCustomer c;
    c.Rec.LRN = 1;
    c.Rec.Code.assign("ACME");
    c.Rec.Name.assign("Acme Ltd");
    EXPECT_FALSE(c.Loaded());
    c.LoadFrom(ledger);
    EXPECT_TRUE(c.Loaded());
    ASSERT_EQ(c.LedgerView().Count(), 2);
    EXPECT_EQ(c.LedgerView().Ledger_At(0)->Date, 100);
    // Customer 0 sorts before the first entry and customer 3 after the last, so both must give an
    // empty view and not a neighbour's entries.
    for (const auto& [lrn, count] : std::initializer_list<std::pair<qint32, int>>{{2, 1}, {0, 0}, {3, 0}}) {
        TCustomer other;
        other.Rec.LRN = lrn;
        other.LoadFrom(ledger);
        EXPECT_EQ(other.LedgerView().Count(), count) << lrn;
    }
    c.Invalidate();
    EXPECT_FALSE(c.Loaded());

    EXPECT_EQ(c.RecordType(), 20);
    EXPECT_EQ(c.ColumnText(0), "ACME");
    EXPECT_EQ(c.ColumnText(1), "Acme Ltd");
    EXPECT_EQ(c.ColumnText(2), "");
    EXPECT_EQ(c.InfoText(), "");

    // An opening balance heads the view as an "Op Bal" entry of the view's
    // own; the ledger stays as it was.
    c.Rec.Opening_Balance_Date = 50;
    c.Rec.Opening_Balance = 150050;
    c.LoadFrom(ledger);
    ASSERT_EQ(c.LedgerView().Count(), 3);
    const Ledger_Rec* opening = c.LedgerView().Ledger_At(0);
    EXPECT_EQ(opening->Document_Type, ldOpeningBalance);
    EXPECT_EQ(opening->Customer, 1);
    EXPECT_EQ(opening->Date, 50);
    EXPECT_EQ(opening->Amount, 150050);
    EXPECT_EQ(opening->Running_Balance, 150050);
    EXPECT_EQ(ledger.Count(), 3);
    // Compared by address, to show that the opening entry is not one of the ledger's own.
    for (const Ledger_Rec* e : ledger)
        EXPECT_NE(e, opening);
    // Without an opening balance (or a zero one) there is no such entry.
    c.Rec.Opening_Balance = 0;
    c.LoadFrom(ledger);
    EXPECT_EQ(c.LedgerView().Count(), 2);
}

} // namespace
} // namespace qm
