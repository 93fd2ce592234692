/*
 * Orders payment terms by code, in the full list and in a chosen view alike, and looks terms up
 * through that same order.
 */
#include "store/payment_terms_list.h"

namespace qm {

int TPayment_Terms::Compare(const Payment_Terms_Rec& key, const Payment_Terms_Rec& item) const
{
    return CompareShortStr(key.Code, item.Code);
}

Payment_Terms_Rec* TPayment_Terms::FindByCode(const QString& code) const
{
    // An empty code is refused before any search, even if a record with a blank code exists.
    if (code.isEmpty()) return nullptr;
    // Compare reads nothing but Code, so no other field of the key matters.
    const Payment_Terms_Rec key = KeyRecordWithText(&Payment_Terms_Rec::Code, code);
    int index = 0;
    return Search(key, index) ? At(index) : nullptr;
}

void TPayment_Terms::LoadFromStream(TIOStream& stream)
{
    loadPlainRecords(stream, "ptList");
}

int TPayment_TermsView::Compare(const Payment_Terms_Rec& key, const Payment_Terms_Rec& item) const
{
    return CompareShortStr(key.Code, item.Code);
}

Payment_Terms_Rec* TPayment_TermsView::FindByCode(const QString& code) const
{
    if (code.isEmpty()) return nullptr;
    const Payment_Terms_Rec key = KeyRecordWithText(&Payment_Terms_Rec::Code, code);
    int index = 0;
    return Search(key, index) ? At(index) : nullptr;
}

} // namespace qm
