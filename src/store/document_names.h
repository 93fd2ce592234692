#pragma once

// The fixed name tables that the screens, the document data and the reports
// share, and the document filters of the document lists and their reports.

#include "store/payment_methods.h"

#include <QString>
#include <QtGlobal>

namespace qm {

struct Invoice_Header_Rec;

// Names of the ledger's Document_Type values 0..9 ("Quote", "Invoice",
// "Cr Note", "Adjust", "Receipt", "Note", "Letter", "Op Bal", "Discount",
// "Statement"); empty outside that range.
inline constexpr int LedgerKindCount = 10;
QString LedgerKindName(int documentType);

// The filters of the document lists and their reports, by index.
enum DocumentFilter : int {
    dfAll = 0,
    dfDraft = 1,
    dfFinalizedOrPaid = 2,
    dfFinalized = 3,
    dfPaid = 4,
    dfVoided = 5,
};
inline constexpr int DocumentFilterCount = 6;
// "All", "Draft", "Finalized or Paid", "Finalized", "Paid", "Voided"; empty
// outside that range.
QString DocumentFilterName(int filter);

// Whether an invoice passes a filter: voided invoices pass only "Voided";
// the others pass "All" and the filter of their state (a draft has no
// number, a finalized invoice still has a balance, a paid one has none).
// An unknown filter passes what "All" passes.
bool InvoicePassesFilter(const Invoice_Header_Rec& invoice, int filter);

} // namespace qm
