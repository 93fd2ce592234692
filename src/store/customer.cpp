#include "store/customer.h"

#include "store/tollis_system.h"

namespace qm {

void TCustomer::Load()
{
    LoadFrom(TollisSystem().Ledger());
}

void TCustomer::LoadFrom(const TLedger& ledger)
{
    ledgerView_.Clear();
    for (Ledger_Rec* e : ledger)
        if (e->Customer == Rec.LRN) ledgerView_.Add(e);
    TDBItem::Load();
}

QString TCustomer::ColumnText(int column) const
{
    switch (column) {
    case 0:
        return Code();
    case 1:
        return Name();
    default:
        return QString();
    }
}

} // namespace qm
