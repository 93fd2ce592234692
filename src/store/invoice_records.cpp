/*
 * Gives invoice headers and lines plain named functions to check, write, read and create them,
 * each passing straight to a shared record template. Which token goes with which header field is
 * set in the fields template beside the structs, not here.
 */
#include "store/invoice_records.h"

namespace qm {

bool IsAInvoice_Header_Rec(const Invoice_Header_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Invoice_Header_Rec(const Invoice_Header_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Invoice_Header_Rec(Invoice_Header_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
std::unique_ptr<Invoice_Header_Rec> New_Invoice_Header_Rec()
{
    // The caller owns the new record through the returned pointer.
    return NewRecord<Invoice_Header_Rec>();
}

bool IsAInvoice_Detail_Rec(const Invoice_Detail_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Invoice_Detail_Rec(const Invoice_Detail_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Invoice_Detail_Rec(Invoice_Detail_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
std::unique_ptr<Invoice_Detail_Rec> New_Invoice_Detail_Rec()
{
    return NewRecord<Invoice_Detail_Rec>();
}

} // namespace qm
