/*
 * Binds the shared record templates to the credit note header and line types, so callers get plain
 * functions while the argument's type selects the tokens and fields.
 */
#include "store/credit_note_records.h"

namespace qm {

bool IsACredit_Note_Header_Rec(const Credit_Note_Header_Rec* rec)
{
    return IsARecord(rec);
}
// The header's field list leaves out First_Line, so its lines are written separately.
void Write_Credit_Note_Header_Rec(const Credit_Note_Header_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Credit_Note_Header_Rec(Credit_Note_Header_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
// The caller owns the new record.
std::unique_ptr<Credit_Note_Header_Rec> New_Credit_Note_Header_Rec()
{
    return NewRecord<Credit_Note_Header_Rec>();
}

bool IsACredit_Note_Detail_Rec(const Credit_Note_Detail_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Credit_Note_Detail_Rec(const Credit_Note_Detail_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Credit_Note_Detail_Rec(Credit_Note_Detail_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
std::unique_ptr<Credit_Note_Detail_Rec> New_Credit_Note_Detail_Rec()
{
    return NewRecord<Credit_Note_Detail_Rec>();
}

} // namespace qm
