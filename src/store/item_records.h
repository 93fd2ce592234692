/*
 * Defines the record for one item and the visitor template that names its stored members. The
 * struct gives each member its default, and fields() passes each stored one to a visitor with its
 * token and name, so code that reads or writes an item needs no member list of its own.
 */
#pragma once

#include "store/record_io.h"
#include "store/record_text.h"

namespace qm {

struct Item_Rec
{
    static constexpr Token BeginToken = 60;
    static constexpr Token EndToken = 61;
    static constexpr Token LastToken = 71;
    static constexpr const char* UnitName = "TLITIO";
    static constexpr const char* RecordName = "Item_Rec";

    // Members are ordered by size, not by token, so that no padding lies
    // between them.
    quint8 Record_Type = BeginToken;
    quint8 EOR = EndToken;
    bool Is_a_Service = false;
    bool Is_Taxable = false;
    bool Tagged_For_Deletion = false;
    ShortString<8> Code;
    ShortString<5> Unit_of_Sale;
    ShortString<20> Account_Code;
    qint32 LRN = 0;
    qint32 Tax_Category = 0; // LRN of a Tax_Rec
    Money Unit_Price = 0;
    RecordText Description; // Windows-1252, any length
};

// The tokens run on from EndToken (61): 62 for LRN up to 71 for Account_Code, which is LastToken,
// so a field added at the end moves LastToken too. Record_Type and EOR are not passed to the
// visitor.
template <class V> void fields(Item_Rec& r, V&& v)
{
    v(62, "LRN", r.LRN);
    v(63, "Code", r.Code);
    v(64, "Description", r.Description);
    v(65, "Is_a_Service", r.Is_a_Service);
    v(66, "Is_Taxable", r.Is_Taxable);
    v(67, "Unit_Price", r.Unit_Price);
    v(68, "Tax_Category", r.Tax_Category);
    v(69, "Unit_of_Sale", r.Unit_of_Sale);
    v(70, "Tagged_For_Deletion", r.Tagged_For_Deletion);
    v(71, "Account_Code", r.Account_Code);
}

bool IsAItem_Rec(const Item_Rec* rec);
void Write_Item_Rec(const Item_Rec* rec, TIOStream& stream);
void Read_Item_Rec(Item_Rec& rec, TIOStream& stream);
std::unique_ptr<Item_Rec> New_Item_Rec();

} // namespace qm
