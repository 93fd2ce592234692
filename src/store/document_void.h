#pragma once

// Voiding a finalised invoice, a receipt or a credit note. A void is
// permanent: the document stays in its list with its void date and reason,
// its ledger entries stay marked voided (so they count in no balance), and
// the allocations between receipts and invoices or credit notes are undone:
//
// - a voided invoice or credit note gives the money that receipts allocated
//   to it back to those receipts as unallocated money (the receipt loses its
//   line, its entry records the move, a settlement discount is taken back);
//   a cash sale's receipt is voided with its invoice;
// - a voided receipt gives its payments back to the invoices and its credit
//   back to the credit notes (a cash sale's invoice is voided with it).
//
// The customer's statements from the document's date on become invalid.
//
// TDocumentVoid gathers everything first and checks every reference (the
// customer, the entries, the invoices, credit notes and receipts the void
// touches); Apply builds every new ledger detail before it changes a single
// field, so a void that cannot go ahead leaves the company as it was. It
// announces nothing and deletes no file: the caller broadcasts the changes
// and deletes the stale archived PDFs it hands back.

#include "store/document_rules.h"
#include "store/system_host.h"

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <vector>

namespace qm {

struct Ledger_Detail_Rec;
struct Receipt_Detail_Rec;

// When and why: the void date (today, not the session date), the text that
// marks the ledger notes, and the user's reason.
struct VoidStamp
{
    Date date = 0;
    QString text;
    QString reason;
};

// "Voided on " + the date as dd/mm/yy + " " + the time in the system's long
// time format.
QString VoidText(const QDateTime& when);
// The stamp for now (the program's clock).
VoidStamp MakeVoidStamp(const QString& reason);

// One record a void changed, for the broadcast that announces it.
enum class ChangedList : quint8 { Ledger, Invoices, Receipts, CreditNotes };
struct RecordChange
{
    ChangedList list = ChangedList::Ledger;
    TChangeKind kind = ckRefresh;
    void* record = nullptr;
};

struct VoidOutcome
{
    // In the order the changes were made.
    std::vector<RecordChange> changes;
    // Entries taken out of the ledger (a discount entry left at 0), announced
    // as deleted among the changes; free them only after the announcement.
    std::vector<std::unique_ptr<Ledger_Rec>> removedEntries;
    // Documents whose archived PDFs are stale now.
    std::vector<DocumentRecord> staleArchives;
};

class TDocumentVoid
{
  public:
    // The document a record stands for (a ledger entry leads to its document;
    // a cash-sale receipt, as entry or header, to the invoice it paid).
    TDocumentVoid(TTollisSystem& system, const Ledger_Rec* entry);
    TDocumentVoid(TTollisSystem& system, Invoice_Header_Rec* invoice);
    TDocumentVoid(TTollisSystem& system, Receipt_Header_Rec* receipt);
    TDocumentVoid(TTollisSystem& system, Credit_Note_Header_Rec* creditNote);
    ~TDocumentVoid();
    TDocumentVoid(const TDocumentVoid&) = delete;
    TDocumentVoid& operator=(const TDocumentVoid&) = delete;

    // A finalised invoice, a receipt or a credit note that is not void yet.
    bool CanVoid() const;
    // Why the document cannot be voided as things stand, or empty. Money a
    // receipt left unallocated, or a credit note gave a receipt, that later
    // receipts have used up cannot simply vanish: the invoices those receipts
    // paid would stay paid by money the customer no longer has. The receipts
    // named have to be voided first (their invoices become unpaid again).
    QString Refusal() const;
    const DocumentRecord& Document() const { return document_; }
    // Null when the customer is not found.
    TCustomer* Customer() const { return customer_; }

    // What the dialog shows: its caption ("Void Invoice 123", or for a cash
    // sale "Void Invoice 123 and Receipt 45"), the document's amount and
    // date, the other documents the void touches, and the help context.
    QString Caption() const { return caption_; }
    Money Amount() const { return amount_; }
    Date DocumentDate() const { return date_; }
    QStringList Affected() const { return affected_; }
    int HelpContext() const { return helpContext_; }

    // Voids the document. Raises (changing nothing) when it cannot be voided
    // or a record it touches has gone since it was gathered.
    VoidOutcome Apply(const VoidStamp& stamp);

  private:
    struct Plan;

    void load();
    void listPayingReceipts(qint32 lrn, qint32 number, bool invoiceLines);
    void listReceiptLines(const Receipt_Header_Rec& receipt);
    void listAffectedStatements(Date from);
    QString refusalNow() const;
    std::unique_ptr<Plan> gather() const;

    TTollisSystem& system_;
    DocumentRecord document_;
    TCustomer* customer_ = nullptr;
    QString caption_;
    Money amount_ = 0;
    Date date_ = 0;
    QStringList affected_;
    QString refusal_;
    int helpContext_ = 0;
};

} // namespace qm
