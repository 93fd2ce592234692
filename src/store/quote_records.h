#pragma once

#include "store/document_line_fields.h"
#include "store/record_io.h"
#include "store/record_pool.h"
#include "store/record_text.h"

namespace qm {

// One quote line; the layout of an invoice line.
struct Quote_Detail_Rec : PooledRecord
{
    static constexpr Token BeginToken = 102;
    static constexpr Token EndToken = 103;
    static constexpr Token LastToken = 119;
    static constexpr const char* UnitName = "TLQDIO";
    static constexpr const char* RecordName = "Quote_Detail_Rec";

    // Members are ordered by size, not by token, so that no padding lies
    // between them.
    quint8 Record_Type = BeginToken;
    bool Is_a_Service = false;
    ShortString<5> Unit_of_Sale;
    qint32 LRN = 0;
    qint32 Quote_Header = 0; // LRN of the document
    qint32 Sequence_No = 0;  // position on the document
    qint32 Tax_Group = 0;    // LRN of the line's tax category
    qint32 Item_ID = 0;      // LRN of the item; 0 for a free-text line
    qint32 Tax_Rate = 0;     // the rate recorded on the line
    ShortString<20> Item_Code;
    ShortString<20> Account_Code;
    RecordText Item_Desc;
    RecordText Notes;
    Money Quantity = 0;             // ten-thousandths
    Money Unit_Price = 0;           // cents
    Money Line_Discount = 0;        // thousandths of a per cent
    Money Amount = 0;               // cents
    LinePtr<Quote_Detail_Rec> Next; // not stored: the next line of the same quote
    quint8 EOR = EndToken;
};

// A quote. The header owns its lines.
struct Quote_Header_Rec : PooledRecord
{
    static constexpr Token BeginToken = 100;
    static constexpr Token EndToken = 101;
    static constexpr Token LastToken = 117;
    static constexpr const char* UnitName = "TLQHIO";
    static constexpr const char* RecordName = "Quote_Header_Rec";

    // Members are ordered by size, not by token, so that no padding lies
    // between them.
    quint8 Record_Type = BeginToken;
    quint8 EOR = EndToken;
    bool Printed = false;
    bool Locked = false;
    bool GST_Inclusive = false;
    bool GST_Registered = false;
    ShortString<12> CustRef;
    qint32 LRN = 0;
    qint32 Customer = 0;
    qint32 Reference_No = 0; // quote number; 0 while a draft
    qm::Date Date = 0;
    qm::Date Valid_Until = 0;
    qint32 Payment_Terms = 0;
    qint32 Check_Count = 0; // not stored
    Money Total_Sales_Amount = 0;
    Money Total_Tax_Amount = 0;
    Money Quote_Total = 0;
    RecordText Notes;
    RecordText Information;

    // Not stored.
    LinePtr<Quote_Detail_Rec> First_Line;
    Quote_Detail_Rec* Last_Line = nullptr;
};

template <class V> void fields(Quote_Header_Rec& r, V&& v)
{
    v(102, "LRN", r.LRN);
    v(103, "Customer", r.Customer);
    v(104, "Reference_No", r.Reference_No);
    v(105, "Date", asDate(r.Date));
    v(106, "Total_Sales_Amount", r.Total_Sales_Amount);
    v(107, "Total_Tax_Amount", r.Total_Tax_Amount);
    v(108, "Quote_Total", r.Quote_Total);
    v(109, "Valid_Until", asDate(r.Valid_Until));
    v(110, "Payment_Terms", r.Payment_Terms);
    v(111, "Notes", r.Notes);
    v(112, "Printed", r.Printed);
    v(113, "Locked", r.Locked);
    v(114, "Information", r.Information);
    v(115, "CustRef", r.CustRef);
    v(116, "GST_Inclusive", r.GST_Inclusive);
    v(117, "GST_Registered", r.GST_Registered);
}

template <class V> void fields(Quote_Detail_Rec& r, V&& v)
{
    documentLineFields(r, r.Quote_Header, "Quote_Header", 104, v);
}

bool IsAQuote_Header_Rec(const Quote_Header_Rec* rec);
void Write_Quote_Header_Rec(const Quote_Header_Rec* rec, TIOStream& stream);
void Read_Quote_Header_Rec(Quote_Header_Rec& rec, TIOStream& stream);
std::unique_ptr<Quote_Header_Rec> New_Quote_Header_Rec();

bool IsAQuote_Detail_Rec(const Quote_Detail_Rec* rec);
void Write_Quote_Detail_Rec(const Quote_Detail_Rec* rec, TIOStream& stream);
void Read_Quote_Detail_Rec(Quote_Detail_Rec& rec, TIOStream& stream);
std::unique_ptr<Quote_Detail_Rec> New_Quote_Detail_Rec();

} // namespace qm
