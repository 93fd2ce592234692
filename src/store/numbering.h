#pragma once

#include "core/day_dates.h"

#include <QString>
#include <QtGlobal>

namespace qm {

class TCreditNotes;
class TCustomer;
class TCustomers;
class TInvoices;
class TLedger;
class TQuotes;
class TReceipts;
class TTollisSystem;
struct Company_Rec;
struct Invoice_Header_Rec;

// Gives a draft invoice the next free number and posts it to the customer's
// ledger. Numbers already used by an invoice are skipped, never reused. Unless
// keepDate is set, a draft dated before the session date moves to it and its
// due date is worked out again. Returns the number, or 0 when the header is
// null, already numbered, or its customer is unknown.
qint32 FinalizeInvoice(TTollisSystem& system, Invoice_Header_Rec* header, bool keepDate);

// The number FinalizeInvoice would give now: the first after Last_Refce[1]
// that no invoice carries.
qint32 NextInvoiceNumber(const Company_Rec& company, const TInvoices& invoices);

// The first receipt number after Last_Refce[4] that no receipt carries.
qint32 NextReceiptNumber(const Company_Rec& company, const TReceipts& receipts);

// The first quote number after Last_Refce[0] that no quote carries.
qint32 NextQuoteNumber(const Company_Rec& company, const TQuotes& quotes);

// The first credit-note number after Last_Refce[2] that no credit note carries.
qint32 NextCreditNoteNumber(const Company_Rec& company, const TCreditNotes& creditNotes);

// Marks every statement of the customer dated on or after the date as no
// longer valid. Their files stay until the change has been saved (see
// DeleteInvalidStatementFiles), so a failed save never leaves a valid
// statement without its document. The customer's record in the list keeps
// where its entries begin.
void DeleteStatementsFrom(TLedger& ledger, TCustomers& customers, const TCustomer& customer, Date date);

// Deletes the files of the statements that are marked invalid. The program
// calls it after every successful save of the company; a file that is gone
// already is no error, one that cannot be deleted is tried again next time.
void DeleteInvalidStatementFiles(const TLedger& ledger);

// The statement file of one ledger entry of kind statement.
QString StatementFileName(qint32 customer, Date date, qint32 statementNumber);

bool NoStatementsFrom(const TLedger& ledger, const TCustomer& customer, Date date);

// 1 + the highest statement number of the customer; 1 when there is none.
qint32 NextStatementNumber(const TLedger& ledger, const TCustomer& customer);

// The earliest invoice date; 0 without invoices.
Date EarliestInvoiceDate(const TInvoices& invoices);

} // namespace qm
