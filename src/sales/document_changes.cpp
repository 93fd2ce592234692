/*
 * Turns the outcome of a posting or a void into broadcasts, one for each record touched. For a
 * void the order matters: announce first, then free the removed entries, then delete archived
 * PDFs.
 */
#include "sales/document_changes.h"

#include "sales/sales_output_hooks.h"
#include "store/document_void.h"
#include "store/receipt_posting.h"
#include "store/system_host.h"
#include "store/tollis_system.h"

namespace qm {

namespace {

quint32 messageOf(ChangedList list)
{
    switch (list) {
    case ChangedList::Ledger: return WM_LEDGER_CHANGED;
    case ChangedList::Invoices: return WM_INVOICES_CHANGED;
    case ChangedList::Receipts: return WM_RECEIPTS_CHANGED;
    case ChangedList::CreditNotes: return WM_CREDIT_NOTES_CHANGED;
    }
    // Reached only by a value outside the enumeration; it gives the function a result on every
    // path.
    return WM_LEDGER_CHANGED;
}

} // namespace

void AnnounceReceipt(TTollisSystem& system, const PostedReceipt& posted)
{
    system.BroadcastMessage(WM_RECEIPTS_CHANGED, ckAdded, posted.receipt);
    for (Invoice_Header_Rec* invoice : posted.invoices)
        system.BroadcastMessage(WM_INVOICES_CHANGED, ckRefresh, invoice);
    for (Credit_Note_Header_Rec* note : posted.creditNotes)
        system.BroadcastMessage(WM_CREDIT_NOTES_CHANGED, ckRefresh, note);
}

void AnnounceVoid(TTollisSystem& system, VoidOutcome& outcome)
{
    for (const RecordChange& change : outcome.changes)
        system.BroadcastMessage(messageOf(change.list), change.kind, change.record);
    // The changes may point at these entries, so they must outlive the loop above.
    outcome.removedEntries.clear();
    const auto& remove = GetSalesOutputHooks().deleteArchivedPDFs;
    // The hook may be unset, in which case the archives stay where they are.
    if (remove)
        for (const DocumentRecord& document : outcome.staleArchives)
            remove(system, document);
}

} // namespace qm
