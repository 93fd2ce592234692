/*
 * Resolves a record kind and number to the address of a record by asking the collection of the
 * system that holds that kind.
 */
#include "frame/system_record_lookup.h"

#include "store/tollis_system.h"

namespace qm {

// The pointer loses its type here, so a caller must cast it back to the type that belongs to the
// same recordType. An unlisted kind gives null.
const void* FindSystemRecord(const TTollisSystem& system, quint8 recordType, qint32 lrn)
{
    // A number of 0 or below never names a record.
    if (lrn <= 0)
        return nullptr;
    switch (recordType) {
    case 20: return static_cast<const void*>(system.Customers().FindByLRN(lrn));
    case 30: return static_cast<const void*>(system.Ledger().FindByLRN(lrn));
    case 40: return static_cast<const void*>(system.TaxCategories().FindByLRN(lrn));
    case 50: return static_cast<const void*>(system.PaymentTerms().FindByLRN(lrn));
    case 60: return static_cast<const void*>(system.Items().FindByLRN(lrn));
    case 70: return static_cast<const void*>(system.Invoices().FindByLRN(lrn));
    case 80: return static_cast<const void*>(system.Receipts().FindByLRN(lrn));
    case 100: return static_cast<const void*>(system.Quotes().FindByLRN(lrn));
    case 110: return static_cast<const void*>(system.CreditNotes().FindByLRN(lrn));
    default: return nullptr;
    }
}

TFrameHost::RecordLookup SystemRecordLookup(const TTollisSystem& system)
{
    // The lambda keeps a reference, so the system must outlive every copy of the lookup.
    return [&system](quint8 recordType, qint32 lrn) { return FindSystemRecord(system, recordType, lrn); };
}

} // namespace qm
