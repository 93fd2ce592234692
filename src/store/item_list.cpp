/*
 * Orders items by code and finds them by code, in the company's list and in a screen's view alike.
 * Both lookups depend on Compare, so ordering and searching must keep using the same field.
 */
#include "store/item_list.h"

namespace qm {

int TItems::Compare(const Item_Rec& key, const Item_Rec& item) const
{
    return CompareShortStr(key.Code, item.Code);
}

Item_Rec* TItems::FindByCode(const QString& code) const
{
    if (code.isEmpty()) return nullptr;
    // Compare reads nothing but Code, so a key record with that field filled in is enough.
    const Item_Rec key = KeyRecordWithText(&Item_Rec::Code, code);
    int index = 0;
    return Search(key, index) ? At(index) : nullptr;
}

void TItems::LoadFromStream(TIOStream& stream)
{
    loadPlainRecords(stream, "itList");
}

int TItemView::Compare(const Item_Rec& key, const Item_Rec& item) const
{
    return CompareShortStr(key.Code, item.Code);
}

Item_Rec* TItemView::FindByCode(const QString& code) const
{
    if (code.isEmpty()) return nullptr;
    const Item_Rec key = KeyRecordWithText(&Item_Rec::Code, code);
    int index = 0;
    return Search(key, index) ? At(index) : nullptr;
}

} // namespace qm
