/*
 * Binds the shared record templates to receipt headers and allocation lines; each call handles one
 * record and does not follow First_Line or Next, so storing a receipt's lines is up to the caller.
 */
#include "store/receipt_records.h"

namespace qm {

bool IsAReceipt_Header_Rec(const Receipt_Header_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Receipt_Header_Rec(const Receipt_Header_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
// Emptying the record first also frees any lines it owned.
void Read_Receipt_Header_Rec(Receipt_Header_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
std::unique_ptr<Receipt_Header_Rec> New_Receipt_Header_Rec()
{
    return NewRecord<Receipt_Header_Rec>();
}

bool IsAReceipt_Detail_Rec(const Receipt_Detail_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Receipt_Detail_Rec(const Receipt_Detail_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Receipt_Detail_Rec(Receipt_Detail_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
std::unique_ptr<Receipt_Detail_Rec> New_Receipt_Detail_Rec()
{
    return NewRecord<Receipt_Detail_Rec>();
}

} // namespace qm
