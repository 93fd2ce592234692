/*
 * Rebuilds a customer's ledger view: the opening balance, when there is one, goes in first as a
 * private entry, followed by the customer's entries from the ledger.
 */
#include "store/customer.h"

#include "store/tollis_system.h"

namespace qm {

void TCustomer::Load()
{
    LoadFrom(TollisSystem().Ledger());
}

void TCustomer::LoadFrom(const TLedger& ledger)
{
    // The view is emptied before the opening entry it may point to is released.
    ledgerView_.Clear();
    openingEntry_.reset();
    if (Rec.Opening_Balance_Date != 0 && Rec.Opening_Balance != 0) {
        openingEntry_ = New_Ledger_Rec();
        openingEntry_->Customer = Rec.LRN;
        openingEntry_->Date = Rec.Opening_Balance_Date;
        openingEntry_->Document_Type = ldOpeningBalance;
        openingEntry_->Amount = Rec.Opening_Balance;
        openingEntry_->Running_Balance = Rec.Opening_Balance;
        ledgerView_.Add(openingEntry_.get());
    }
    // Only this customer's run of entries is read.
    const int first = ledger.FirstIndexOfCustomer(Rec.LRN);
    for (int i = first; i >= 0 && i < ledger.Count() && ledger.At(i)->Customer == Rec.LRN; ++i)
        ledgerView_.Add(ledger.At(i));
    // Marks the view as built, so that EnsureLoaded leaves it alone until Invalidate.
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
