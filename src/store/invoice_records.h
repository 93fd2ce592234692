#pragma once

#include "store/document_line_fields.h"
#include "store/record_io.h"
#include "store/record_pool.h"
#include "store/record_text.h"

namespace qm {

// One invoice line.
struct Invoice_Detail_Rec : PooledRecord
{
    static constexpr Token BeginToken = 72;
    static constexpr Token EndToken = 73;
    static constexpr Token LastToken = 89;
    static constexpr const char* UnitName = "TLIDIO";
    static constexpr const char* RecordName = "Invoice_Detail_Rec";

    // Members are ordered by size, not by token, so that no padding lies
    // between them: a company has many lines. The members fill 121 bytes, so
    // the record takes 128 wherever the end token's byte lies.
    quint8 Record_Type = BeginToken;
    bool Is_a_Service = false;
    ShortString<5> Unit_of_Sale;
    qint32 LRN = 0;
    qint32 Invoice_Header = 0; // LRN of the document
    qint32 Sequence_No = 0;    // position on the document
    qint32 Tax_Group = 0;      // LRN of the line's tax category
    qint32 Item_ID = 0;        // LRN of the item; 0 for a free-text line
    qint32 Tax_Rate = 0;       // the rate recorded on the line
    ShortString<20> Item_Code;
    ShortString<20> Account_Code;
    RecordText Item_Desc;
    RecordText Notes;
    Money Quantity = 0;               // ten-thousandths
    Money Unit_Price = 0;             // cents
    Money Line_Discount = 0;          // thousandths of a per cent
    Money Amount = 0;                 // cents
    LinePtr<Invoice_Detail_Rec> Next; // not stored: the next line of the same invoice
    quint8 EOR = EndToken;
};
// A member that brings padding back, or a text that grows, shows here first.
static_assert(sizeof(Invoice_Detail_Rec) == 128);

// An invoice. The header owns its lines, kept in the order they were entered.
struct Invoice_Header_Rec : PooledRecord
{
    static constexpr Token BeginToken = 70;
    static constexpr Token EndToken = 71;
    static constexpr Token LastToken = 104;
    static constexpr const char* UnitName = "TLIHIO";
    static constexpr const char* RecordName = "Invoice_Header_Rec";

    // Members are ordered by size, not by token, so that no padding lies
    // between them.
    quint8 Record_Type = BeginToken;
    quint8 EOR = EndToken;
    bool Printed = false;
    bool Locked = false;
    bool Paid = false;
    bool GST_Inclusive = false;
    bool GST_Registered = false;
    ShortString<60> Cash_Sales_Buyer_Name;
    ShortString<30> Cash_Sales_ABN;
    ShortString<60> Cash_Sales_Address_L1;
    ShortString<60> Cash_Sales_Address_L2;
    ShortString<60> Cash_Sales_Address_L3;
    ShortString<60> Cash_Sales_Address_L4;
    ShortString<60> Cash_Sales_Address_L5;
    ShortString<12> CustRef; // the customer's own reference
    qint32 LRN = 0;
    qint32 Customer = 0;
    qint32 Reference_No = 0; // invoice number; 0 while a draft
    qm::Date Date = 0;
    qint32 Payment_Terms = 0;
    qm::Date Due_Date = 0;
    qint32 Cash_Sales_Spare1 = 0;
    qm::Date DateVoided = 0;
    qm::Date Time_of_Supply = 0;
    qint32 Check_Count = 0; // not stored
    Money Total_Sales_Amount = 0;
    Money Total_Tax_Amount = 0;
    Money Invoice_Total = 0;
    Money Payment_Received = 0; // paid when the invoice was entered
    Money Balance_Payable = 0;
    Money Total_Amount_Received = 0; // paid by allocated receipts
    Money Total_Discount_Applied = 0;
    Money Balance = 0; // still owed
    RecordText Notes;
    RecordText Information;
    RecordText VoidReason;

    // Not stored.
    LinePtr<Invoice_Detail_Rec> First_Line;
    Invoice_Detail_Rec* Last_Line = nullptr;
};
static_assert(sizeof(Invoice_Header_Rec) == 280);

template <class V> void fields(Invoice_Header_Rec& r, V&& v)
{
    v(72, "LRN", r.LRN);
    v(73, "Customer", r.Customer);
    v(74, "Reference_No", r.Reference_No);
    v(75, "Date", asDate(r.Date));
    v(76, "Total_Sales_Amount", r.Total_Sales_Amount);
    v(77, "Total_Tax_Amount", r.Total_Tax_Amount);
    v(78, "Invoice_Total", r.Invoice_Total);
    v(79, "Payment_Received", r.Payment_Received);
    v(80, "Balance_Payable", r.Balance_Payable);
    v(81, "Payment_Terms", r.Payment_Terms);
    v(82, "Due_Date", asDate(r.Due_Date));
    v(83, "Total_Amount_Received", r.Total_Amount_Received);
    v(84, "Total_Discount_Applied", r.Total_Discount_Applied);
    v(85, "Balance", r.Balance);
    v(86, "Notes", r.Notes);
    v(87, "Printed", r.Printed);
    v(88, "Locked", r.Locked);
    v(89, "Paid", r.Paid);
    v(90, "Cash_Sales_Buyer_Name", r.Cash_Sales_Buyer_Name);
    v(91, "Cash_Sales_ABN", r.Cash_Sales_ABN);
    v(92, "Cash_Sales_Address_L1", r.Cash_Sales_Address_L1);
    v(93, "Cash_Sales_Address_L2", r.Cash_Sales_Address_L2);
    v(94, "Cash_Sales_Address_L3", r.Cash_Sales_Address_L3);
    v(95, "Cash_Sales_Address_L4", r.Cash_Sales_Address_L4);
    v(96, "Cash_Sales_Address_L5", r.Cash_Sales_Address_L5);
    v(97, "Cash_Sales_Spare1", r.Cash_Sales_Spare1);
    v(98, "Information", r.Information);
    v(99, "CustRef", r.CustRef);
    v(100, "DateVoided", asDate(r.DateVoided));
    v(101, "VoidReason", r.VoidReason);
    v(102, "GST_Inclusive", r.GST_Inclusive);
    v(103, "Time_of_Supply", asDate(r.Time_of_Supply));
    v(104, "GST_Registered", r.GST_Registered);
}

template <class V> void fields(Invoice_Detail_Rec& r, V&& v)
{
    documentLineFields(r, r.Invoice_Header, "Invoice_Header", 74, v);
}

bool IsAInvoice_Header_Rec(const Invoice_Header_Rec* rec);
void Write_Invoice_Header_Rec(const Invoice_Header_Rec* rec, TIOStream& stream);
void Read_Invoice_Header_Rec(Invoice_Header_Rec& rec, TIOStream& stream);
std::unique_ptr<Invoice_Header_Rec> New_Invoice_Header_Rec();

bool IsAInvoice_Detail_Rec(const Invoice_Detail_Rec* rec);
void Write_Invoice_Detail_Rec(const Invoice_Detail_Rec* rec, TIOStream& stream);
void Read_Invoice_Detail_Rec(Invoice_Detail_Rec& rec, TIOStream& stream);
std::unique_ptr<Invoice_Detail_Rec> New_Invoice_Detail_Rec();

} // namespace qm
