#pragma once

#include <QString>

namespace qm {

class TTollisSystem;
struct Ledger_Rec;

// What a ledger line says about its document, for the customer screen's
// ledger and the customer ledger report.
struct LedgerDescription
{
    QString dueDate;     // an invoice's due date as "dd/mm/yy"
    QString information; // the document's information text
    QString description; // its parts joined by the separator
};

// The description is built from parts, each skipped when empty and put after
// the separator when something comes before it: a quote shows its amount as
// money text and then the entry's notes (quotes have no debit or credit); a
// voided invoice, credit note or receipt "Void: " and its void reason; a
// voided entry of any other kind, or one whose document is gone, "Void";
// otherwise the entry's notes.
LedgerDescription TransactionDescription(const TTollisSystem& system, const Ledger_Rec& entry,
                                         const QString& separator);

// The description alone, as TransactionDescription gives it. The document is
// read only where it changes the text (a quote, a voided entry): a report of
// a long ledger reads no document for most of its lines.
QString TransactionDescriptionText(const TTollisSystem& system, const Ledger_Rec& entry,
                                   const QString& separator);

} // namespace qm
