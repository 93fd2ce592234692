#pragma once

#include "store/record_io.h"

namespace qm {

// A tax category (GST, or VAT for a United Kingdom company).
struct Tax_Rec
{
    static constexpr Token BeginToken = 40;
    static constexpr Token EndToken = 41;
    static constexpr Token LastToken = 47;
    static constexpr const char* UnitName = "TLTXIO";
    static constexpr const char* RecordName = "Tax_Rec";

    quint8 Record_Type = BeginToken;
    qint32 LRN = 0;
    ShortString<2> Code;
    ShortString<50> Description;
    Money Rate = 0; // thousandths of a per cent: 10000 = 10 %
    bool Tagged_For_Deletion = false;
    Money Tax_Total = 0; // not stored: one document's line amounts in this category
    ShortString<20> Account_Code;
    quint8 EOR = EndToken;
};

template <class V> void fields(Tax_Rec& r, V&& v)
{
    v(42, "LRN", r.LRN);
    v(43, "Code", r.Code);
    v(44, "Description", r.Description);
    v(45, "Rate", r.Rate);
    v(46, "Tagged_For_Deletion", r.Tagged_For_Deletion);
    v(47, "Account_Code", r.Account_Code);
}

bool IsATax_Rec(const Tax_Rec* rec);
void Write_Tax_Rec(const Tax_Rec* rec, TIOStream& stream);
void Read_Tax_Rec(Tax_Rec& rec, TIOStream& stream);
std::unique_ptr<Tax_Rec> New_Tax_Rec();

} // namespace qm
