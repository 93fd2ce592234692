/*
 * Gives the fixed names of ledger kinds and document filters, and decides which invoices a filter
 * lets through.
 */
#include "store/document_names.h"

#include "store/invoice_records.h"

namespace qm {

namespace {

// N is deduced from the table itself, so the bound follows the array, and an index outside it
// gives an empty string.
template <int N> QString nameAt(const char* const (&names)[N], int index)
{
    return index >= 0 && index < N ? QString::fromLatin1(names[index]) : QString();
}

constexpr const char* ledgerKinds[LedgerKindCount] = {"Quote",  "Invoice", "Cr Note", "Adjust",   "Receipt",
                                                      "Note",   "Letter",  "Op Bal",  "Discount", "Statement"};

constexpr const char* documentFilters[DocumentFilterCount] = {"All",       "Draft", "Finalized or Paid",
                                                              "Finalized", "Paid",  "Voided"};

} // namespace

QString LedgerKindName(int documentType)
{
    return nameAt(ledgerKinds, documentType);
}

QString DocumentFilterName(int filter)
{
    return nameAt(documentFilters, filter);
}

bool InvoicePassesFilter(const Invoice_Header_Rec& invoice, int filter)
{
    const bool voided = invoice.DateVoided != 0;
    if (filter == dfVoided) return voided;
    // Voided invoices must leave before the state is judged; otherwise a voided draft would show
    // under Draft, and a voided invoice without a balance under Paid.
    if (voided) return false;
    const bool numbered = invoice.Reference_No != 0;
    switch (filter) {
    case dfDraft:
        return !numbered;
    case dfFinalizedOrPaid:
        return numbered;
    case dfFinalized:
        return numbered && invoice.Balance != 0;
    case dfPaid:
        return numbered && invoice.Balance == 0;
    default:
        return true;
    }
}

} // namespace qm
