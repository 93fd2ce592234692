/*
 * Gives Account_Rec its check, write, read and create functions by handing each call to the shared
 * record functions.
 */
#include "store/account_records.h"

namespace qm {

bool IsAAccount_Rec(const Account_Rec* rec)
{
    return IsARecord(rec);
}
void Write_Account_Rec(const Account_Rec* rec, TIOStream& stream)
{
    WriteRecord(rec, stream);
}
void Read_Account_Rec(Account_Rec& rec, TIOStream& stream)
{
    ReadRecord(rec, stream);
}
std::unique_ptr<Account_Rec> New_Account_Rec()
{
    return NewRecord<Account_Rec>();
}

} // namespace qm
