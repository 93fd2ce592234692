/*
 * Defines the account record together with the tokens that identify its parts. The fields function
 * shows a visitor each stored member with its token and name, so one list can serve different
 * operations.
 */
#pragma once

#include "store/record_io.h"

namespace qm {

// One entry of the chart of accounts.
struct Account_Rec
{
    static constexpr Token BeginToken = 90;
    static constexpr Token EndToken = 91;
    // Equals the token of the last field visited below.
    static constexpr Token LastToken = 97;
    static constexpr const char* UnitName = "TLACIO";
    static constexpr const char* RecordName = "Account_Rec";

    quint8 Record_Type = BeginToken;
    qint32 LRN = 0;
    ShortString<20> Account_Code;
    ShortString<60> Account_Description;
    quint8 GST_Class = 0;
    bool Posting_Allowed = false;
    bool Hide_In_Basic_Chart = false;
    quint8 EOR = EndToken;
};

// Members go by non-const reference, so a visitor can fill them as well as read them. Record_Type
// and EOR are not visited.
template <class V> void fields(Account_Rec& r, V&& v)
{
    v(92, "LRN", r.LRN);
    v(93, "Account_Code", r.Account_Code);
    v(94, "Account_Description", r.Account_Description);
    v(95, "GST_Class", r.GST_Class);
    v(96, "Posting_Allowed", r.Posting_Allowed);
    v(97, "Hide_In_Basic_Chart", r.Hide_In_Basic_Chart);
}

bool IsAAccount_Rec(const Account_Rec* rec);
void Write_Account_Rec(const Account_Rec* rec, TIOStream& stream);
void Read_Account_Rec(Account_Rec& rec, TIOStream& stream);
std::unique_ptr<Account_Rec> New_Account_Rec();

} // namespace qm
