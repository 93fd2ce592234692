#pragma once

#include "store/numbering.h"

// What every screen, document and report that reads receipts shares: the kind
// of an allocation line, the unallocated money a customer still has, and the
// numbers receipts are given.

#include "core/money.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

namespace qm {

class TCustomer;
class TLedger;
class TReceipts;
struct Ledger_Rec;
struct Receipt_Detail_Rec;
struct Receipt_Header_Rec;

// A line pays an invoice when its payment is above 0, or when it is 0 and the
// line allows a settlement discount (an invoice settled by the discount
// alone); only a negative payment applies a credit note (minus the credit
// used). A line of 0 with no discount applies nothing.
bool IsInvoiceLine(const Receipt_Detail_Rec& line);
bool IsCreditNoteLine(const Receipt_Detail_Rec& line);

// The unallocated money the customer's receipts still hold: what they left
// unallocated less what they used of others'.
Money ReceiptsUnallocated(const TReceipts& receipts, const TCustomer& customer);

// An opening balance is paid by the unallocated money of the customer's
// receipts, before any of that money is free (and an opening credit adds to
// it). AvailableUnallocated is what is free to use, never below 0;
// OpeningBalanceOwing what of the opening balance is still to be paid.
Money AvailableUnallocated(const TReceipts& receipts, const TCustomer& customer);
Money OpeningBalanceOwing(const TReceipts& receipts, const TCustomer& customer);

// What a receipt paid of the opening balance stays among its unallocated
// money; its receipt entry in the ledger names it, in details with these
// notes. Whatever shows how a receipt used its money reads it from there,
// as the ledger shows it: OpeningBalancePaidBy sums them for one receipt
// entry (0 for a voided one); OpeningBalancePayments gathers them in one
// pass over the ledger, by the receipts' record numbers, leaving out the
// receipts that paid none; ReceiptOpeningBalancePaid looks up one receipt.
QString OpeningBalancePaymentNotes();
Money OpeningBalancePaidBy(const Ledger_Rec& receiptEntry);
QHash<qint32, Money> OpeningBalancePayments(const TLedger& ledger);
Money ReceiptOpeningBalancePaid(const TLedger& ledger, const Receipt_Header_Rec& receipt);


} // namespace qm
