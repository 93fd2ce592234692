/*
 * Voids an invoice, receipt or credit note without deleting it: the record gets a date and reason,
 * the documents it was settled with get their money back, and its ledger entries get a void note.
 * The constructors find the document and load() prepares what a screen can show beforehand,
 * including a refusal. Apply checks again in gather(), which collects every affected record into a
 * Plan, then builds the ledger details, and only then changes fields. A cash sale's invoice and
 * receipt are voided together. The outcome tells the caller which records changed, which entries
 * left the ledger and which archives are stale.
 */
#include "store/document_void.h"

#include "core/text_codec.h"
#include "platform/clock.h"
#include "store/balances.h"
#include "store/numbering.h"
#include "store/receipt_rules.h"
#include "store/tollis_system.h"

#include <QLocale>

namespace qm {

namespace {

constexpr int invoiceHelpContext = 102;
constexpr int receiptHelpContext = 101;
constexpr int creditNoteHelpContext = 100;

QString numberText(qint32 number)
{
    return QString::number(number);
}

// The pointer test tells the four record kinds from the empty alternative, which has no Customer
// field. No document and a null record both give 0, which isCashSales takes as no customer.
qint32 customerOfDocument(const DocumentRecord& document)
{
    return std::visit(
        [](const auto& d) -> qint32 {
            if constexpr (std::is_pointer_v<std::decay_t<decltype(d)>>)
                return d ? d->Customer : 0;
            else
                return 0;
        },
        document);
}

// The test for 0 keeps a document without a customer from matching a company whose cash sales
// customer is not set.
bool isCashSales(const TTollisSystem& system, qint32 customer)
{
    return customer != 0 && customer == system.Company().Cash_Sales_Customer_LRN;
}

// The line of the meant kind that allocates money to the document: invoice
// lines for an invoice, credit-note lines for a credit note.
bool linePays(const Receipt_Detail_Rec& line, qint32 document, bool invoiceLines)
{
    // The line's Invoice field holds the record number of an invoice or of a credit note, so the
    // number alone could match the wrong kind of document. The line's kind has to be tested as
    // well.
    if (line.Invoice != document) return false;
    return invoiceLines ? IsInvoiceLine(line) : IsCreditNoteLine(line);
}

// With numberedOnly set, lines whose Sequence_No is 0 or less are passed over. refusalNow and
// gather ask for that; the list for display does not. Only the first match is returned, so gather
// makes at most one release per receipt.
Receipt_Detail_Rec* firstLinePaying(const Receipt_Header_Rec& receipt, qint32 document, bool invoiceLines,
                                    bool numberedOnly)
{
    for (Receipt_Detail_Rec* l = receipt.First_Line.get(); l; l = l->Next.get())
        if (linePays(*l, document, invoiceLines) && (!numberedOnly || l->Sequence_No > 0)) return l;
    return nullptr;
}

// Without an entry there is no detail either, and addVoidDetail and addVoidNote both do nothing on
// null. That lets Apply treat documents that have no ledger entry like all others. The amount is
// left to those two functions.
std::unique_ptr<Ledger_Detail_Rec> newDetail(const Ledger_Rec* entry, Date date, const QString& notes)
{
    if (!entry) return nullptr;
    auto detail = NewRecord<Ledger_Detail_Rec>();
    detail->Ledger = entry->LRN;
    detail->Date = date;
    detail->Notes = ToWin1252(notes);
    return detail;
}

// Adds a prepared detail of the amount to the entry, whose amount follows.
void addVoidDetail(Ledger_Rec* entry, std::unique_ptr<Ledger_Detail_Rec>& detail, Money amount)
{
    if (!entry || !detail) return;
    detail->Amount = amount;
    // The sum is formed in the wider type and then clamped, so amounts near the limit cannot wrap.
    // An entry of -500 that gets a detail of 500 ends at 0, which Apply takes as the sign to
    // remove a discount entry.
    entry->Amount = ClampMoney(WideMoney(entry->Amount) + amount);
    AppendLedgerDetail(*entry, std::move(detail));
}

// The void note keeps the entry's amount; it carries what its details lacked
// of it, so an entry without details (an invoice, a credit note, a cash
// sale's receipt) is noted with its whole amount, and an entry whose details
// already make up its amount with 0.
void addVoidNote(Ledger_Rec* entry, std::unique_ptr<Ledger_Detail_Rec>& note)
{
    if (!entry || !note) return;
    WideMoney details = 0;
    for (const Ledger_Detail_Rec* d = entry->First_Detail.get(); d; d = d->Next.get())
        details += d->Amount;
    // An entry of 12000 whose details add up to 11500 gets a note of 500. The entry's own amount
    // is not touched here, in contrast to addVoidDetail.
    note->Amount = ClampMoney(WideMoney(entry->Amount) - details);
    AppendLedgerDetail(*entry, std::move(note));
}

// Compares addresses, not contents: another record found under the same number counts as a missing
// one. It is called only from gather, before any field has changed, which is what makes the
// message true.
void requireSame(const void* found, const void* expected, const QString& what)
{
    if (found != expected)
        throw Exception(what + QStringLiteral(" no longer exists; nothing has been voided."));
}

} // namespace

// The date has a fixed pattern, but the time follows the system's locale, so the same moment can
// read differently on two machines. The text ends up in ledger notes and is not meant to be
// parsed.
QString VoidText(const QDateTime& when)
{
    return QStringLiteral("Voided on ") + FormatJulDate(QDateToDate(when.date()), u"dd/mm/yy") +
           QLatin1Char(' ') + QLocale::system().toString(when.time(), QLocale::LongFormat);
}

VoidStamp MakeVoidStamp(const QString& reason)
{
    // The clock is read once, so the date and the text agree even when the void happens around
    // midnight.
    const QDateTime now = Now();
    return {QDateToDate(now.date()), VoidText(now), reason};
}

// A receipt line that allocated money to the document being voided.
struct VoidRelease
{
    // The plain pointers refer to records owned elsewhere. The four details below belong to this
    // struct until Apply links them into a ledger entry, and which of them are built depends on
    // cashSale.
    Receipt_Header_Rec* receipt = nullptr;
    Receipt_Detail_Rec* line = nullptr;
    Ledger_Rec* receiptEntry = nullptr;
    Ledger_Rec* discountEntry = nullptr;
    bool cashSale = false;
    std::unique_ptr<Ledger_Detail_Rec> voidNote;       // cash sale: the receipt goes too
    std::unique_ptr<Ledger_Detail_Rec> discountBack;   // the discount leaves the discount entry
    std::unique_ptr<Ledger_Detail_Rec> allocationBack; // the money leaves the document...
    std::unique_ptr<Ledger_Detail_Rec> unallocated;    // ...and stays on the account
};

// A line of a receipt being voided, with the document it gives back to.
struct VoidLineUndo
{
    Receipt_Detail_Rec* line = nullptr;
    // At most one of invoice and creditNote is set, and gather keeps no undo in which both are
    // null.
    Invoice_Header_Rec* invoice = nullptr;
    Credit_Note_Header_Rec* creditNote = nullptr;
    Ledger_Rec* invoiceEntry = nullptr; // a cash sale's invoice is voided with its receipt
    std::unique_ptr<Ledger_Detail_Rec> voidNote;
};

// Everything one void touches, found before anything changes. Exactly one of invoice, receipt and
// creditNote is set. An invoice or credit note fills releases, a receipt fills undos, and the
// other list stays empty. The entries may be null, so each use tests them.
struct TDocumentVoid::Plan
{
    Invoice_Header_Rec* invoice = nullptr;
    Receipt_Header_Rec* receipt = nullptr;
    Credit_Note_Header_Rec* creditNote = nullptr;
    TCustomer* customer = nullptr;
    qint32 number = 0;
    Date date = 0;
    bool cashSale = false;
    Ledger_Rec* entry = nullptr;         // the document's own entry
    Ledger_Rec* discountEntry = nullptr; // a receipt's settlement-discount entry
    std::unique_ptr<Ledger_Detail_Rec> entryNote;
    std::unique_ptr<Ledger_Detail_Rec> discountEntryNote;
    std::vector<VoidRelease> releases;
    std::vector<VoidLineUndo> undos;
};

// What will be voided is what DocumentOfRecord returns, which need not be the record passed in. If
// that is nothing, load sets no caption or amount and CanVoid is false. load reads both document_
// and customer_, so it runs in the body, after they are set. The other constructors work the same
// way.
TDocumentVoid::TDocumentVoid(TTollisSystem& system, const Ledger_Rec* entry)
    : system_(system), document_(DocumentOfRecord(system, entry)),
      customer_(CustomerOfRecord(system.Customers(), entry))
{
    load();
}

TDocumentVoid::TDocumentVoid(TTollisSystem& system, Invoice_Header_Rec* invoice)
    : system_(system), document_(DocumentOfRecord(system, invoice)),
      customer_(CustomerOfRecord(system.Customers(), invoice))
{
    load();
}

TDocumentVoid::TDocumentVoid(TTollisSystem& system, Receipt_Header_Rec* receipt)
    : system_(system), document_(DocumentOfRecord(system, receipt)),
      customer_(CustomerOfRecord(system.Customers(), receipt))
{
    load();
}

TDocumentVoid::TDocumentVoid(TTollisSystem& system, Credit_Note_Header_Rec* creditNote)
    : system_(system), document_(DocumentOfRecord(system, creditNote)),
      customer_(CustomerOfRecord(system.Customers(), creditNote))
{
    load();
}

TDocumentVoid::~TDocumentVoid() = default;

// An invoice whose reference number is 0 cannot be voided; receipts and credit notes have no such
// test. A second void is ruled out by DateVoided, and an empty document by the final false.
bool TDocumentVoid::CanVoid() const
{
    if (const auto* i = std::get_if<Invoice_Header_Rec*>(&document_))
        return (*i)->Reference_No != 0 && (*i)->DateVoided == 0;
    if (const auto* r = std::get_if<Receipt_Header_Rec*>(&document_)) return (*r)->DateVoided == 0;
    if (const auto* c = std::get_if<Credit_Note_Header_Rec*>(&document_)) return (*c)->DateVoided == 0;
    return false;
}

void TDocumentVoid::load()
{
    if (auto* i = std::get_if<Invoice_Header_Rec*>(&document_)) {
        const Invoice_Header_Rec& invoice = **i;
        caption_ = QStringLiteral("Void Invoice ") + RefNoText(invoice.Reference_No);
        amount_ = invoice.Invoice_Total;
        date_ = invoice.Date;
        helpContext_ = invoiceHelpContext;
        // Has to follow the caption: for a cash sale this call replaces it with one that names the
        // invoice and its receipt.
        listPayingReceipts(invoice.LRN, invoice.Reference_No, true);
        listAffectedStatements(invoice.Date);
    } else if (auto* r = std::get_if<Receipt_Header_Rec*>(&document_)) {
        const Receipt_Header_Rec& receipt = **r;
        caption_ = QStringLiteral("Void Receipt ") + RefNoText(receipt.Reference_No);
        amount_ = receipt.Total_Amount_Received;
        date_ = receipt.Date;
        helpContext_ = receiptHelpContext;
        listReceiptLines(receipt);
        // Apply makes the same test before it deletes statements, so the list shown and the
        // deletion agree. A receipt that took in 0 leaves the statements alone.
        if (receipt.Total_Amount_Received != 0) listAffectedStatements(receipt.Date);
    } else if (auto* c = std::get_if<Credit_Note_Header_Rec*>(&document_)) {
        const Credit_Note_Header_Rec& note = **c;
        caption_ = QStringLiteral("Void Credit Note ") + RefNoText(note.Reference_No);
        amount_ = note.Credit_Note_Total;
        date_ = note.Date;
        helpContext_ = creditNoteHelpContext;
        listPayingReceipts(note.LRN, note.Reference_No, false);
        listAffectedStatements(note.Date);
    }
    // Kept for the screen only. gather works the refusal out again, since other documents may have
    // been entered or voided in the meantime.
    refusal_ = refusalNow();
}

QString TDocumentVoid::Refusal() const
{
    return refusal_;
}

namespace {

// "receipt 7", "receipts 7 and 9", "receipts 7, 9 and 12".
QString receiptNumbers(const QList<qint32>& numbers)
{
    QString text = numbers.size() == 1 ? QStringLiteral("receipt ") : QStringLiteral("receipts ");
    for (int i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += i == numbers.size() - 1 ? QStringLiteral(" and ") : QStringLiteral(", ");
        text += QString::number(numbers.at(i));
    }
    return text;
}

} // namespace

// Refuses a void that would leave the customer having used more unallocated money than there is.
// It adds up that money over the customer's receipts as it would stand afterwards and refuses when
// the result is below 0. Invoices and cash sales are never refused here. A document that cannot be
// voided at all also gives an empty text, so gather has to test CanVoid first.
QString TDocumentVoid::refusalNow() const
{
    const Receipt_Header_Rec* receipt = nullptr;
    const Credit_Note_Header_Rec* note = nullptr;
    if (const auto* r = std::get_if<Receipt_Header_Rec*>(&document_))
        receipt = *r;
    else if (const auto* c = std::get_if<Credit_Note_Header_Rec*>(&document_))
        note = *c;
    if ((!receipt && !note) || !CanVoid()) return {};
    const qint32 customer = receipt ? receipt->Customer : note->Customer;
    if (isCashSales(system_, customer)) return {};

    // The customer's unallocated money as it would stand after the void.
    WideMoney after = 0;
    QList<qint32> users;
    for (const Receipt_Header_Rec* r : system_.Receipts()) {
        if (r->Customer != customer || r->DateVoided != 0) continue;
        // What a receipt left unallocated, less what it used of such money. Say receipt 7 left
        // 10000 and receipt 9 used 6000: the pair stands at 4000, and without receipt 7 at -6000,
        // so voiding 7 is refused and 9 is named.
        after += WideMoney(r->Total_Unallocated) - r->Unallocated_Receipted;
        if (receipt) {
            if (r == receipt) {
                // Takes out again what was just added above, so the receipt being voided counts as
                // 0.
                after -= WideMoney(r->Total_Unallocated) - r->Unallocated_Receipted;
            } else if (r->Unallocated_Receipted > 0 && r->LRN > receipt->LRN) {
                // Only receipts with a higher record number are named at first, as those entered
                // later. The list is used only if the void is refused; it does not itself cause a
                // refusal.
                users << r->Reference_No;
            }
        } else if (const Receipt_Detail_Rec* line = firstLinePaying(*r, note->LRN, false, true)) {
            // The credit goes back out of the receipt's unallocated money.
            after += line->Payment_Amount;
            // A credit-note line holds a negative payment, so adding it lowers the sum. With 2000
            // unallocated and a line of -3000 the result is -1000 and the void is refused; with
            // 5000 it is 2000 and allowed.
            users << r->Reference_No;
        }
    }
    // An opening credit is unallocated money the receipts may have used.
    if (const TCustomer* c = system_.Customers().FindByLRN(customer);
        c && c->Rec.Opening_Balance_Date != 0 && c->Rec.Opening_Balance < 0)
        after -= c->Rec.Opening_Balance;
    // Exactly 0 is allowed: all the money is used, but none is missing. The opening credit was
    // added just before, so an opening balance of -4000 covers up to 4000 of use.
    if (after >= 0) return {};
    if (receipt) {
        if (users.isEmpty()) {
            // Used by receipts entered before it (possible after other voids).
            for (const Receipt_Header_Rec* r : system_.Receipts())
                if (r->Customer == customer && r->DateVoided == 0 && r != receipt && r->Unallocated_Receipted > 0)
                    users << r->Reference_No;
        }
        // arg replaces every occurrence of a marker, so the one list of receipts fills both places
        // of %2.
        return QStringLiteral("Receipt %1 cannot be voided: its unallocated money has been used by %2. Void %2 "
                              "first.")
            .arg(receipt->Reference_No)
            .arg(receiptNumbers(users));
    }
    return QStringLiteral("Credit Note %1 cannot be voided: the credit it gave %2 has been used. Void %2 first.")
        .arg(note->Reference_No)
        .arg(receiptNumbers(users));
}

// Finds the receipts that will lose a line, for display only. In a cash sale the receipt is voided
// along with the invoice, so it goes into the caption and not into the affected list.
void TDocumentVoid::listPayingReceipts(qint32 lrn, qint32 number, bool invoiceLines)
{
    const qint32 customer = customerOfDocument(document_);
    const bool cashSale = isCashSales(system_, customer);
    for (const Receipt_Header_Rec* r : system_.Receipts()) {
        if (r->Customer != customer || r->DateVoided != 0) continue;
        if (!firstLinePaying(*r, lrn, invoiceLines, false)) continue;
        if (cashSale)
            caption_ = QStringLiteral("Void Invoice ") + RefNoText(number) + QStringLiteral(" and Receipt ") +
                       RefNoText(r->Reference_No);
        else
            affected_ << QStringLiteral("Receipt ") + numberText(r->Reference_No);
    }
}

// The counterpart of listPayingReceipts for a receipt: it names the documents that get their
// balance back. Lines whose document is not found are left out, as gather leaves them out too.
void TDocumentVoid::listReceiptLines(const Receipt_Header_Rec& receipt)
{
    const bool cashSale = isCashSales(system_, receipt.Customer);
    for (const Receipt_Detail_Rec* l = receipt.First_Line.get(); l; l = l->Next.get()) {
        if (IsInvoiceLine(*l)) {
            const Invoice_Header_Rec* invoice = system_.Invoices().FindByLRN(l->Invoice);
            if (!invoice) continue;
            if (cashSale)
                caption_ = QStringLiteral("Void Invoice ") + RefNoText(invoice->Reference_No) +
                           QStringLiteral(" and Receipt ") + RefNoText(receipt.Reference_No);
            else
                affected_ << QStringLiteral("Invoice ") + numberText(invoice->Reference_No);
        } else if (IsCreditNoteLine(*l)) {
            if (const Credit_Note_Header_Rec* note = system_.CreditNotes().FindByLRN(l->Invoice))
                affected_ << QStringLiteral("Credit Note ") + numberText(note->Reference_No);
        }
    }
}

void TDocumentVoid::listAffectedStatements(Date from)
{
    if (!customer_) return;
    const TLedger& ledger = system_.Ledger();
    const int first = FirstLedgerIndex(system_.Ledger(), customer_->Rec.LRN);
    if (first < 0) return;
    // Relies on a customer's ledger entries standing next to each other and stops at the first one
    // of another customer. The dates need no order, because every entry of the customer is tested.
    for (int i = first; i < ledger.Count() && ledger.At(i)->Customer == customer_->Rec.LRN; ++i) {
        const Ledger_Rec* e = ledger.At(i);
        if (e->Document_Type == ldStatement && e->Date >= from)
            affected_ << QStringLiteral("Statement ") + FormatJulDate(e->Date, u"dd/mm/yy");
    }
}

// Makes every check that can stop the void and collects the records it will touch, but changes
// nothing. An exception from here therefore leaves all the documents as they were.
std::unique_ptr<TDocumentVoid::Plan> TDocumentVoid::gather() const
{
    if (!CanVoid()) throw Exception(QStringLiteral("This document cannot be voided."));
    if (const QString refusal = refusalNow(); !refusal.isEmpty()) throw Exception(refusal);
    auto plan = std::make_unique<Plan>();
    const TLedger& ledger = system_.Ledger();
    qint32 customer = 0;
    if (auto* i = std::get_if<Invoice_Header_Rec*>(&document_)) {
        plan->invoice = *i;
        requireSame(system_.Invoices().FindByLRN((*i)->LRN), *i, QStringLiteral("The invoice"));
        customer = (*i)->Customer;
        plan->number = (*i)->Reference_No;
        plan->date = (*i)->Date;
        // Entries are looked up by document type and record number together. The result may be
        // null, and Apply then skips the ledger part for this document.
        plan->entry = ledger.FindLRN(ldInvoice, (*i)->LRN);
    } else if (auto* r = std::get_if<Receipt_Header_Rec*>(&document_)) {
        plan->receipt = *r;
        requireSame(system_.Receipts().FindByLRN((*r)->LRN), *r, QStringLiteral("The receipt"));
        customer = (*r)->Customer;
        plan->number = (*r)->Reference_No;
        plan->date = (*r)->Date;
        plan->entry = ledger.FindLRN(ldReceipt, (*r)->LRN);
        // A receipt can have two entries under its own record number, one for the money and one
        // for the settlement discount. Both must be noted when it is voided.
        plan->discountEntry = ledger.FindLRN(ldDiscount, (*r)->LRN);
    } else if (auto* c = std::get_if<Credit_Note_Header_Rec*>(&document_)) {
        plan->creditNote = *c;
        requireSame(system_.CreditNotes().FindByLRN((*c)->LRN), *c, QStringLiteral("The credit note"));
        customer = (*c)->Customer;
        plan->number = (*c)->Reference_No;
        plan->date = (*c)->Date;
        plan->entry = ledger.FindLRN(ldCreditNote, (*c)->LRN);
    }
    plan->customer = system_.Customers().FindByLRN(customer);
    // Apply uses the customer without a further test when it deletes statements and at its end, so
    // a missing one has to stop the void here.
    if (!plan->customer)
        throw Exception(QStringLiteral("The customer of this document no longer exists; nothing has been voided."));
    plan->cashSale = isCashSales(system_, customer);

    if (plan->invoice || plan->creditNote) {
        // Receipts that allocated money to the document give it back.
        const bool invoiceLines = plan->invoice != nullptr;
        const qint32 lrn = invoiceLines ? plan->invoice->LRN : plan->creditNote->LRN;
        for (Receipt_Header_Rec* r : system_.Receipts()) {
            // A voided receipt is passed over, since it no longer counts as paying anything and
            // must not give the same money back twice.
            if (r->Customer != customer || r->DateVoided != 0) continue;
            Receipt_Detail_Rec* line = firstLinePaying(*r, lrn, invoiceLines, true);
            if (!line) continue;
            VoidRelease release;
            release.receipt = r;
            release.line = line;
            release.receiptEntry = ledger.FindLRN(ldReceipt, r->LRN);
            release.discountEntry = ledger.FindLRN(ldDiscount, r->LRN);
            release.cashSale = isCashSales(system_, r->Customer);
            plan->releases.push_back(std::move(release));
        }
    } else {
        for (Receipt_Detail_Rec* l = plan->receipt->First_Line.get(); l; l = l->Next.get()) {
            VoidLineUndo undo;
            undo.line = l;
            if (IsInvoiceLine(*l)) {
                undo.invoice = system_.Invoices().FindByLRN(l->Invoice);
                // An invoice voided already has had its amounts reset.
                if (undo.invoice && undo.invoice->DateVoided != 0) undo.invoice = nullptr;
                // The entry is needed only for a cash sale, where the invoice is voided with its
                // receipt. An ordinary invoice just gets its balance back and its entry stays as
                // it is, so invoiceEntry remains null and no note is built.
                if (undo.invoice && isCashSales(system_, undo.invoice->Customer))
                    undo.invoiceEntry = ledger.FindLRN(ldInvoice, undo.invoice->LRN);
            } else if (IsCreditNoteLine(*l)) {
                undo.creditNote = system_.CreditNotes().FindByLRN(l->Invoice);
                if (undo.creditNote && undo.creditNote->DateVoided != 0) undo.creditNote = nullptr;
            }
            // Lines that are neither kind, and lines whose document is gone or already voided,
            // have nothing to undo and are dropped.
            if (undo.invoice || undo.creditNote) plan->undos.push_back(std::move(undo));
        }
    }
    return plan;
}

// Keeps a strict order: gather, build the details, reserve the lists, then change. Work that can
// fail belongs before the changes, as nothing here rolls back a half-finished void.
VoidOutcome TDocumentVoid::Apply(const VoidStamp& stamp)
{
    std::unique_ptr<Plan> plan = gather();

    // Every detail the void adds is built before any field changes.
    const QString documentWord = plan->invoice ? QStringLiteral("Invoice %1 ") : QStringLiteral("Credit Note %1 ");
    // For a receipt this text is built but not used, because its plan has no releases.
    const QString documentNote = documentWord.arg(plan->number) + stamp.text;
    for (VoidRelease& r : plan->releases) {
        if (r.cashSale) {
            r.voidNote = newDetail(r.receiptEntry, stamp.date, stamp.text);
            // A cash sale's receipt keeps its line and allocation, so it needs only the void note
            // and none of the details below.
            continue;
        }
        if (r.line->Discount_Amount != 0)
            r.discountBack = newDetail(r.discountEntry, r.receipt->Date,
                                       QStringLiteral("Invoice %1 ").arg(plan->number) + stamp.text);
        // The two details cancel out in amount but carry different dates: the first that of the
        // voided document, the second that of the receipt. Credit-note lines are negative, so
        // undoing one lowers the unallocated money, hence the two wordings.
        r.allocationBack = newDetail(r.receiptEntry, plan->date, documentNote);
        r.unallocated = newDetail(r.receiptEntry, r.receipt->Date,
                                  plan->invoice ? QStringLiteral("Unallocated Increase")
                                                : QStringLiteral("Unallocated Decrease"));
    }
    for (VoidLineUndo& u : plan->undos)
        u.voidNote = newDetail(u.invoiceEntry, stamp.date, stamp.text);
    plan->entryNote = newDetail(plan->entry, stamp.date, stamp.text);
    plan->discountEntryNote = newDetail(plan->discountEntry, stamp.date, stamp.text);
    const QByteArray reason = ToWin1252(stamp.reason);

    VoidOutcome out;
    const size_t touched = plan->releases.size() + plan->undos.size();
    // Room for the most that can be added below: two changes for each release or undo, and three
    // for the document itself. One release on an invoice gives room for eight, of which at most
    // four are used. The lists thus need not grow while records are being changed. Anyone adding a
    // change below should check these counts.
    out.changes.reserve(4 * touched + 4);
    out.removedEntries.reserve(touched);
    out.staleArchives.reserve(touched + 1);

    // From here on only fields change and prepared records are linked in.
    if (plan->invoice || plan->creditNote) {
        for (VoidRelease& r : plan->releases) {
            // ReleaseAllocations: the receipt's printed copy is out of date.
            Receipt_Header_Rec& receipt = *r.receipt;
            receipt.Printed = false;
            receipt.Invalid = true;
            out.staleArchives.emplace_back(&receipt);
            if (r.receiptEntry) r.receiptEntry->Invalid = true;
            if (r.cashSale) {
                // A cash sale's receipt goes with its invoice; its line stays.
                if (r.receiptEntry) {
                    addVoidNote(r.receiptEntry, r.voidNote);
                    r.receiptEntry->Voided = true;
                }
                receipt.DateVoided = stamp.date;
                receipt.VoidReason = reason;
                if (r.receiptEntry) out.changes.push_back({ChangedList::Ledger, ckChanged, r.receiptEntry});
            } else {
                const Money payment = r.line->Payment_Amount;
                const Money discount = r.line->Discount_Amount;
                // The discount entry is reduced by this line's share only, as the receipt may have
                // given discounts on other invoices. It is removed once nothing is left in it.
                if (discount != 0 && r.discountEntry) {
                    r.discountEntry->Invalid = true;
                    addVoidDetail(r.discountEntry, r.discountBack, discount);
                    if (r.discountEntry->Amount == 0) {
                        // The change is recorded before the entry leaves the ledger. What Delete
                        // returns goes to the caller in removedEntries.
                        out.changes.push_back({ChangedList::Ledger, ckDeleted, r.discountEntry});
                        out.removedEntries.push_back(system_.Ledger().Delete(r.discountEntry));
                    } else {
                        out.changes.push_back({ChangedList::Ledger, ckChanged, r.discountEntry});
                    }
                }
                // The money moves from the document to the receipt's
                // unallocated balance; the entry's amount stays.
                addVoidDetail(r.receiptEntry, r.allocationBack, payment);
                // With a payment of 10000 the entry gets details of 10000 and -10000, so its
                // amount ends where it began.
                addVoidDetail(r.receiptEntry, r.unallocated, -payment);
                receipt.Total_Discount_Applied -= discount;
                // Either way the difference that refusalNow adds up rises by the payment. A
                // receipt that used 6000 of unallocated money and loses a payment of 4000 then has
                // 2000 used, moving from -6000 to -2000. A receipt that used none gets the 4000 as
                // new unallocated money.
                if (receipt.Unallocated_Receipted != 0)
                    receipt.Unallocated_Receipted -= payment;
                else
                    receipt.Total_Unallocated += payment;
                receipt.Unallocated_Balance += payment;
                // Comes last: the payment and discount were copied out of the line above, and the
                // line is not used again.
                RemoveReceiptLine(receipt, r.line);
            }
            out.changes.push_back({ChangedList::Receipts, ckRefresh, &receipt});
        }
    }

    if (Invoice_Header_Rec* invoice = plan->invoice) {
        invoice->DateVoided = stamp.date;
        invoice->VoidReason = reason;
        if (!plan->cashSale) {
            // A cash sale keeps what was paid for it.
            invoice->Payment_Received = 0;
            // The invoice goes back to the state of one never paid. Its balance is therefore not 0
            // after the void; DateVoided is what marks it as voided.
            invoice->Balance_Payable = invoice->Invoice_Total;
            invoice->Total_Amount_Received = 0;
            invoice->Total_Discount_Applied = 0;
            invoice->Balance = invoice->Invoice_Total;
        }
        out.staleArchives.emplace_back(invoice);
        if (plan->entry) {
            plan->entry->Voided = true;
            addVoidNote(plan->entry, plan->entryNote);
            out.changes.push_back({ChangedList::Ledger, ckChanged, plan->entry});
        }
        // Starts from the invoice's own date, the same date load used to list the affected
        // statements.
        DeleteStatementsFrom(system_.Ledger(), system_.Customers(), *plan->customer, invoice->Date);
        out.changes.push_back({ChangedList::Invoices, ckRefresh, invoice});
    } else if (Receipt_Header_Rec* receipt = plan->receipt) {
        // The receipt's own amounts and lines stay as they were. The sums and searches in this
        // code pass over it from now on because its DateVoided is set.
        receipt->DateVoided = stamp.date;
        receipt->VoidReason = reason;
        out.staleArchives.emplace_back(receipt);
        for (VoidLineUndo& u : plan->undos) {
            if (Invoice_Header_Rec* invoice = u.invoice) {
                if (isCashSales(system_, invoice->Customer)) {
                    // A cash sale's invoice goes with its receipt.
                    invoice->DateVoided = stamp.date;
                    invoice->VoidReason = reason;
                    out.staleArchives.emplace_back(invoice);
                    if (u.invoiceEntry) {
                        u.invoiceEntry->Voided = true;
                        addVoidNote(u.invoiceEntry, u.voidNote);
                        out.changes.push_back({ChangedList::Ledger, ckChanged, u.invoiceEntry});
                    }
                } else {
                    // The discount comes back along with the money: a line that paid 9500 with a
                    // discount of 500 raises the balance by 10000. The line itself stays on the
                    // voided receipt, whereas a release removes it from a receipt that remains
                    // valid.
                    invoice->Total_Amount_Received -= u.line->Payment_Amount;
                    invoice->Total_Discount_Applied -= u.line->Discount_Amount;
                    invoice->Balance += u.line->Payment_Amount + u.line->Discount_Amount;
                }
                out.changes.push_back({ChangedList::Invoices, ckRefresh, invoice});
            } else if (Credit_Note_Header_Rec* note = u.creditNote) {
                // The line holds minus the credit used, so the credit comes back.
                note->Balance -= u.line->Payment_Amount;
                // A line of -3000 has just raised the note's balance by 3000, so the credit is
                // open again and has no date of use.
                note->Credit_Applied_Date = 0;
                out.changes.push_back({ChangedList::CreditNotes, ckRefresh, note});
            }
        }
        if (plan->entry) {
            plan->entry->Voided = true;
            addVoidNote(plan->entry, plan->entryNote);
            out.changes.push_back({ChangedList::Ledger, ckChanged, plan->entry});
        }
        if (plan->discountEntry) {
            // The discount entry stays in the ledger, marked as voided, because its receipt stays
            // too. Only a release that brings such an entry to 0 removes it.
            plan->discountEntry->Voided = true;
            addVoidNote(plan->discountEntry, plan->discountEntryNote);
            out.changes.push_back({ChangedList::Ledger, ckChanged, plan->discountEntry});
        }
        if (receipt->Total_Amount_Received != 0)
            DeleteStatementsFrom(system_.Ledger(), system_.Customers(), *plan->customer, receipt->Date);
        out.changes.push_back({ChangedList::Receipts, ckRefresh, receipt});
    } else if (Credit_Note_Header_Rec* note = plan->creditNote) {
        note->DateVoided = stamp.date;
        note->VoidReason = reason;
        // Cleared in full, with no exception for cash sales as there is for invoices. The releases
        // above have already taken the credit back out of the receipts that used it.
        note->Amount_Credited = 0;
        note->Balance_Payable = note->Credit_Note_Total;
        note->Total_Amount_Credited = 0;
        note->Balance = note->Credit_Note_Total;
        out.staleArchives.emplace_back(note);
        if (plan->entry) {
            plan->entry->Voided = true;
            addVoidNote(plan->entry, plan->entryNote);
            out.changes.push_back({ChangedList::Ledger, ckChanged, plan->entry});
        }
        DeleteStatementsFrom(system_.Ledger(), system_.Customers(), *plan->customer, note->Date);
        out.changes.push_back({ChangedList::CreditNotes, ckRefresh, note});
    }
    plan->customer->Invalidate();
    return out;
}

} // namespace qm
