#pragma once

// The rules of invoice entry, apart from its window: the checks before a
// save or a preview, the legal test of the buyer's details, writing the entry
// into an invoice, and everything a save records (number, ledger entry, the
// receipt of a cash sale). The screen gathers the entry and shows the answer.

#include "core/day_dates.h"
#include "core/money.h"
#include "store/document_totals.h"
#include "store/invoice_records.h"
#include "store/system_host.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

class TCustomer;
class TCustomers;
class TReceipts;
class TTollisSystem;
struct Company_Rec;
struct Customer_Rec;
struct Receipt_Header_Rec;

// The payment details kept for the receipt of a cash sale (the payment
// details dialog's seven values). A receipt number of 0: none chosen yet.
struct CashSalePayment
{
    int method = 0;
    qint32 receiptNumber = 0;
    QString bank;
    QString branch;
    QString accountNumber;
    QString chequeNumber;
    QString notes;
    friend bool operator==(const CashSalePayment&, const CashSalePayment&) = default;
};

// Everything the invoice screen holds, as plain values.
struct InvoiceEntry
{
    QString customerCode;
    QString customerRef; // at most 12 characters are kept
    Date date = 0;
    Date timeOfSupply = 0;
    qint32 terms = 0; // the chosen terms' record number, 0 for none
    QString notes;
    bool inclusive = false;
    QList<DocumentEntryLine> rows;
    Money received = 0; // the amount received: the total of a cash sale, else 0
    // The cash-sale buyer: the buyer fields of this record are what the
    // buyer dialog edits.
    const Invoice_Header_Rec* buyer = nullptr;
    CashSalePayment payment;
    bool finalize = false;
    bool receiptNow = false;
    qint32 editingLRN = 0; // the draft being edited, 0 for a new invoice
};

// The fields of the screen a check points at.
enum class InvoiceField { Customer, Date, Terms, TimeOfSupply, Received, TotalSales, Grid };

struct InvoiceProblem
{
    InvoiceField field = InvoiceField::Customer;
    QString message;
    int row = 0; // Grid: the row (0 the header row) and column of the cell
    int column = 0;
};

// The first and last invoice date allowed: 01/01/2000 and 31/12/2099.
inline constexpr Date FirstInvoiceDate = 146097;
inline constexpr Date LastInvoiceDate = 182621;

// The outcome of the checks: a problem, or the question whether a date in a
// period that already has statements is meant (to be asked by the screen),
// or nothing left to ask.
struct InvoiceCheck
{
    std::optional<InvoiceProblem> problem;
    bool askStatementsQuestion = false;
};

// The customer of the entry's code, or null.
TCustomer* EntryCustomer(const TCustomers& customers, const InvoiceEntry& entry);
bool IsCashSaleCustomer(const Company_Rec& company, const TCustomer* customer);

// The checks in their order: customer, dates, terms (not for a cash sale),
// the United Kingdom time of supply, the amount received, the total, the
// lines, and, when checkDates is set (the save finalises the invoice), the
// customer's opening-balance date and the statements already run. The total
// comes from the last calculation of the screen.
InvoiceCheck CheckInvoice(const TTollisSystem& system, const InvoiceEntry& entry, Money total,
                          bool checkDates);

// The question of a date in a statemented period.
QString StatementsQuestionCaption();
QString StatementsQuestionText();

// The legal test: below the country's limit nothing is needed; at or above
// it a name and an address line (in Australia an ABN will do instead).
bool CustomerDetailsOK(const Company_Rec& company, const Customer_Rec& customer, Money total);
// The same test without the limit: a name and an address line, or an ABN.
bool CustomerHasLegalDetails(const Company_Rec& company, const Customer_Rec& customer);
bool BuyerDetailsOK(const Company_Rec& company, const Invoice_Header_Rec& buyer, Money total);
// The question that asks for the missing details; the limit in whole
// currency units, written out in digits.
QString LegalDetailsText(const Company_Rec& company);
QString LegalDetailsCaption();

// Writes the entry into the header and appends its lines (the header must
// have no lines): the totals, the amounts received and owed, the terms and
// due date, and for a cash sale the buyer's details.
void FillInvoiceHeader(const TTollisSystem& system, const InvoiceEntry& entry, Invoice_Header_Rec& header);

// What a save recorded.
struct SavedInvoice
{
    Invoice_Header_Rec* header = nullptr;
    TChangeKind change = ckAdded;
    qint32 number = 0;                     // the number given now, 0 when it stayed a draft
    Receipt_Header_Rec* receipt = nullptr; // the receipt of a cash sale
};

// Records the invoice: the edited draft (lines replaced) or a new header, the
// customer's terms, and when the entry is a cash sale or asks to be
// finalised, its number and ledger entry; a cash sale paid on the spot gets
// its receipt, allocation and ledger entry at once. The receipt number is the
// one the user was shown when no receipt has taken it since, else the next
// free one; the receipt counter never goes down. Broadcasts the ledger and
// receipt changes; the invoice's own announcement and the save are the
// caller's.
SavedInvoice SaveInvoiceRecords(TTollisSystem& system, const InvoiceEntry& entry);

// The receipt number to offer for a cash sale: the one kept from an earlier
// use of the payment details when no receipt carries it, else the first free
// number after the counter.
qint32 OfferedReceiptNumber(const Company_Rec& company, const TReceipts& receipts, qint32 kept);

} // namespace qm
