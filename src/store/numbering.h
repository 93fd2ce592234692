#pragma once

#include "core/day_dates.h"

#include <QString>
#include <QtGlobal>

namespace qm {

class TCustomer;
class TTollisSystem;
struct Invoice_Header_Rec;

// Gives a draft invoice the next free number and posts it to the customer's
// ledger. Numbers already used by an invoice are skipped, never reused. Unless
// keepDate is set, a draft dated before the session date moves to it and its
// due date is worked out again. Returns the number, or 0 when the header is
// null, already numbered, or its customer is unknown.
qint32 FinalizeInvoice(TTollisSystem& system, Invoice_Header_Rec* header, bool keepDate);

// The number FinalizeInvoice would give now: the first after Last_Refce[1]
// that no invoice carries.
qint32 NextInvoiceNumber(const TTollisSystem& system);

// The first receipt number after Last_Refce[4] that no receipt carries.
qint32 NextReceiptNumber(const TTollisSystem& system);

// Marks every statement of the customer dated on or after the date as no
// longer valid. Their files stay until the change has been saved (see
// DeleteInvalidStatementFiles), so a failed save never leaves a valid
// statement without its document.
void DeleteStatementsFrom(TTollisSystem& system, const TCustomer& customer, Date date);

// Deletes the files of the statements that are marked invalid. The program
// calls it after every successful save of the company; a file that is gone
// already is no error, one that cannot be deleted is tried again next time.
void DeleteInvalidStatementFiles(const TTollisSystem& system);

// The statement file of one ledger entry of kind statement.
QString StatementFileName(qint32 customer, Date date, qint32 statementNumber);

bool NoStatementsFrom(const TTollisSystem& system, const TCustomer& customer, Date date);

// 1 + the highest statement number of the customer; 1 when there is none.
qint32 NextStatementNumber(const TTollisSystem& system, const TCustomer& customer);

// The earliest invoice date; 0 without invoices.
Date EarliestInvoiceDate(const TTollisSystem& system);

} // namespace qm
