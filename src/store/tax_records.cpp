/*
 * Gives Tax_Rec its own check, write, read and create functions, each handing over to the general
 * record functions.
 */
#include "store/tax_records.h"

namespace qm {

bool IsATax_Rec(const Tax_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Tax_Rec(const Tax_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Tax_Rec(Tax_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
std::unique_ptr<Tax_Rec> New_Tax_Rec()
{
    return NewRecord<Tax_Rec>();
}

} // namespace qm
