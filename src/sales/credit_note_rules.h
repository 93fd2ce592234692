#pragma once

// The rules of credit-note entry, apart from its window: the checks before a
// save or a preview, the legal test of the customer's details, writing the
// entry into a credit note, and what a save records.

#include "sales/numbered_entry_rules.h"
#include "store/credit_note_records.h"

namespace qm {

struct Company_Rec;
struct Customer_Rec;
struct Invoice_Header_Rec;
struct Ledger_Rec;

// The checks in their order: customer, date, number (given and free), a
// negative total, the lines, a total of 0, the customer's opening-balance
// date; then whether statements were run from the date on. The total comes
// from the screen's last calculation.
EntryCheck CheckCreditNote(const TTollisSystem& system, const NumberedEntry& entry, Money total);

// The question of a date in a statemented period.
QString CreditNoteStatementsCaption();
QString CreditNoteStatementsText();

// Every credit note names its customer: a name and an address line (in
// Australia an ABN will do instead), whatever the amount.
bool CreditNoteDetailsOK(const Company_Rec& company, const Customer_Rec& customer);
QString CreditNoteDetailsText(const Company_Rec& company);

// The notes a credit note for the invoice starts with.
QString CreditNoteNotesFor(const Invoice_Header_Rec& invoice);

// Writes the entry into the header and appends its lines (the header must
// have none): number, totals, and the whole total still to be used.
void FillCreditNoteHeader(const TTollisSystem& system, const NumberedEntry& entry,
                          Credit_Note_Header_Rec& header);

struct SavedCreditNote
{
    Credit_Note_Header_Rec* header = nullptr;
    Ledger_Rec* entry = nullptr;
};

// Adds a new credit note with the number shown, or the next free one when
// another credit note has taken it since; counts it in Last_Refce[2], moves
// the company's latest date on, writes its ledger entry (kind 2, the total as
// a negative amount) and invalidates the customer's statements from its date
// on. Broadcasts the ledger change; the credit note's own announcement and
// the save are the caller's.
SavedCreditNote SaveCreditNoteRecords(TTollisSystem& system, const NumberedEntry& entry);

} // namespace qm
