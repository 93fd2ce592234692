/*
 * Forwards the company record's check, write and read to the shared record functions, adding
 * nothing itself.
 */
#include "store/company_records.h"

namespace qm {

bool IsACompany_Rec(const Company_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Company_Rec(const Company_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Company_Rec(Company_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}

} // namespace qm
