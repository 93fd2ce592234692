#pragma once

// Writing a receipt: its header and allocation lines, its receipt ledger
// entry (and the settlement-discount entry when a discount was allowed), the
// new balances of the invoices and credit notes it touched, and the
// customer's last receipt.
//
// Every reference is checked before anything changes. The three records that
// join the company's lists are built complete beforehand and added last; when
// one of those additions fails the ones before it are taken out again, so a
// failure always leaves the company as it was. What follows the additions
// only sets fields and cannot fail.

#include "core/day_dates.h"
#include "core/money.h"
#include "store/payment_methods.h"

#include <QString>

#include <vector>

namespace qm {

class TCustomer;
class TTollisSystem;
struct Credit_Note_Header_Rec;
struct Invoice_Header_Rec;
struct Ledger_Rec;
struct Receipt_Header_Rec;

// One invoice the receipt pays (by record number): the amount paid and the
// settlement discount allowed on it. Neither is negative, and together they
// are at most the invoice's balance.
struct InvoicePayment
{
    qint32 invoice = 0;
    Money payment = 0;
    Money discount = 0;
};

// One credit note (by record number) whose credit the receipt uses; at most
// its balance.
struct CreditNoteUse
{
    qint32 creditNote = 0;
    Money credit = 0;
};

// A receipt as the entry screen hands it over. Records are named by their
// record numbers, which stay valid whatever happened to the company since
// the entry was made.
struct ReceiptPosting
{
    qint32 customer = 0;
    qint32 number = 0;
    Date date = 0;
    QString notes;
    quint8 paymentMethod = 0;
    QString bank;
    QString branch;
    QString accountNumber;
    QString chequeNumber;
    Money received = 0;  // the money received; negative for a refund
    Money allocated = 0; // unallocated money of earlier receipts used up
    std::vector<InvoicePayment> invoices;
    std::vector<CreditNoteUse> creditNotes;
    // Of the money the receipt leaves unallocated, what pays the customer's
    // opening balance: at most what the opening balance still owes. It stays
    // the receipt's unallocated money (which is what pays an opening
    // balance); the ledger shows it applied to the opening balance.
    Money openingBalance = 0;

    // What the receipt leaves unallocated: received + allocated + credits
    // used - paid to invoices.
    Money Unallocated() const;
};

// What a posting changed, for the announcements that follow it.
struct PostedReceipt
{
    Receipt_Header_Rec* receipt = nullptr;
    Ledger_Rec* receiptEntry = nullptr;
    Ledger_Rec* discountEntry = nullptr; // null without a discount
    std::vector<Invoice_Header_Rec*> invoices;
    std::vector<Credit_Note_Header_Rec*> creditNotes;
};

// The first reason the receipt cannot be posted as it stands; empty when it
// can.
QString ReceiptPostingProblem(const TTollisSystem& system, const ReceiptPosting& posting);

// Posts the receipt and invalidates the customer's statements from its date
// on. Raises the problem (changing nothing) when ReceiptPostingProblem finds
// one. Announces nothing: the caller broadcasts what changed.
PostedReceipt PostReceipt(TTollisSystem& system, const ReceiptPosting& posting);

} // namespace qm
