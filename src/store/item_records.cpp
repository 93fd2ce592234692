/*
 * Gives item records plain named functions to check, write, read and create them, each forwarding
 * to a shared record template.
 */
#include "store/item_records.h"

namespace qm {

bool IsAItem_Rec(const Item_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Item_Rec(const Item_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Item_Rec(Item_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
std::unique_ptr<Item_Rec> New_Item_Rec()
{
    return NewRecord<Item_Rec>();
}

} // namespace qm
