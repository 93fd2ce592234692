/*
 * Forwards the check, write, read and creation of quote headers and quote lines to the shared
 * record templates. The header's fields() does not visit its chain of lines, so lines are stored
 * and read through their own functions.
 */
#include "store/quote_records.h"

namespace qm {

bool IsAQuote_Header_Rec(const Quote_Header_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Quote_Header_Rec(const Quote_Header_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Quote_Header_Rec(Quote_Header_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
std::unique_ptr<Quote_Header_Rec> New_Quote_Header_Rec()
{
    return NewRecord<Quote_Header_Rec>();
}

bool IsAQuote_Detail_Rec(const Quote_Detail_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Quote_Detail_Rec(const Quote_Detail_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Quote_Detail_Rec(Quote_Detail_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
std::unique_ptr<Quote_Detail_Rec> New_Quote_Detail_Rec()
{
    return NewRecord<Quote_Detail_Rec>();
}

} // namespace qm
