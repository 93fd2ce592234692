#pragma once

#include "store/document_line_fields.h"
#include "store/record_io.h"
#include "store/record_pool.h"
#include "store/record_text.h"

namespace qm {

// One credit-note line; the layout of an invoice line. Its tokens are those of
// a receipt line, which is safe because the two never share a section.
struct Credit_Note_Detail_Rec : PooledRecord
{
    static constexpr Token BeginToken = 82;
    static constexpr Token EndToken = 83;
    static constexpr Token LastToken = 99;
    static constexpr const char* UnitName = "TLCDIO";
    static constexpr const char* RecordName = "Credit_Note_Detail_Rec";

    // Members are ordered by size, not by token, so that no padding lies
    // between them.
    quint8 Record_Type = BeginToken;
    bool Is_a_Service = false;
    ShortString<5> Unit_of_Sale;
    qint32 LRN = 0;
    qint32 Credit_Note_Header = 0; // LRN of the document
    qint32 Sequence_No = 0;        // position on the document
    qint32 Tax_Group = 0;          // LRN of the line's tax category
    qint32 Item_ID = 0;            // LRN of the item; 0 for a free-text line
    qint32 Tax_Rate = 0;           // the rate recorded on the line
    ShortString<20> Item_Code;
    ShortString<20> Account_Code;
    RecordText Item_Desc;
    RecordText Notes;
    Money Quantity = 0;                   // ten-thousandths
    Money Unit_Price = 0;                 // cents
    Money Line_Discount = 0;              // thousandths of a per cent
    Money Amount = 0;                     // cents
    LinePtr<Credit_Note_Detail_Rec> Next; // not stored: the next line of the same credit note
    quint8 EOR = EndToken;
};

// A credit note. The header owns its lines.
struct Credit_Note_Header_Rec : PooledRecord
{
    static constexpr Token BeginToken = 110;
    static constexpr Token EndToken = 111;
    static constexpr Token LastToken = 133;
    static constexpr const char* UnitName = "TLCHIO";
    static constexpr const char* RecordName = "Credit_Note_Header_Rec";

    // Members are ordered by size, not by token, so that no padding lies
    // between them.
    quint8 Record_Type = BeginToken;
    quint8 EOR = EndToken;
    bool Printed = false;
    bool Locked = false;
    bool Paid = false;
    bool GST_Inclusive = false;
    bool GST_Registered = false;
    ShortString<12> Custref;
    qint32 LRN = 0;
    qint32 Customer = 0;
    qint32 Reference_No = 0; // credit note number
    qm::Date Date = 0;
    qm::Date Credit_Applied_Date = 0;
    qm::Date DateVoided = 0;
    qint32 Check_Count = 0; // not stored
    Money Total_Credit_Amount = 0;
    Money Total_Tax_Amount = 0;
    Money Credit_Note_Total = 0;
    Money Amount_Credited = 0;
    Money Balance_Payable = 0;
    Money Total_Amount_Credited = 0;
    Money Balance = 0; // credit still to be used
    RecordText Notes;
    RecordText Information;
    RecordText VoidReason;

    // Not stored.
    LinePtr<Credit_Note_Detail_Rec> First_Line;
    Credit_Note_Detail_Rec* Last_Line = nullptr;
};

template <class V> void fields(Credit_Note_Header_Rec& r, V&& v)
{
    v(112, "LRN", r.LRN);
    v(113, "Customer", r.Customer);
    v(114, "Reference_No", r.Reference_No);
    v(115, "Date", asDate(r.Date));
    v(116, "Total_Credit_Amount", r.Total_Credit_Amount);
    v(117, "Total_Tax_Amount", r.Total_Tax_Amount);
    v(118, "Credit_Note_Total", r.Credit_Note_Total);
    v(119, "Amount_Credited", r.Amount_Credited);
    v(120, "Balance_Payable", r.Balance_Payable);
    v(121, "Total_Amount_Credited", r.Total_Amount_Credited);
    v(122, "Balance", r.Balance);
    v(123, "Notes", r.Notes);
    v(124, "Printed", r.Printed);
    v(125, "Locked", r.Locked);
    v(126, "Paid", r.Paid);
    v(127, "Information", r.Information);
    v(128, "Credit_Applied_Date", asDate(r.Credit_Applied_Date));
    v(129, "Custref", r.Custref);
    v(130, "DateVoided", asDate(r.DateVoided));
    v(131, "VoidReason", r.VoidReason);
    v(132, "GST_Inclusive", r.GST_Inclusive);
    v(133, "GST_Registered", r.GST_Registered);
}

template <class V> void fields(Credit_Note_Detail_Rec& r, V&& v)
{
    documentLineFields(r, r.Credit_Note_Header, "Credit_Note_Header", 84, v);
}

bool IsACredit_Note_Header_Rec(const Credit_Note_Header_Rec* rec);
void Write_Credit_Note_Header_Rec(const Credit_Note_Header_Rec* rec, TIOStream& stream);
void Read_Credit_Note_Header_Rec(Credit_Note_Header_Rec& rec, TIOStream& stream);
std::unique_ptr<Credit_Note_Header_Rec> New_Credit_Note_Header_Rec();

bool IsACredit_Note_Detail_Rec(const Credit_Note_Detail_Rec* rec);
void Write_Credit_Note_Detail_Rec(const Credit_Note_Detail_Rec* rec, TIOStream& stream);
void Read_Credit_Note_Detail_Rec(Credit_Note_Detail_Rec& rec, TIOStream& stream);
std::unique_ptr<Credit_Note_Detail_Rec> New_Credit_Note_Detail_Rec();

} // namespace qm
