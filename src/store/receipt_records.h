#pragma once

#include "store/record_io.h"
#include "store/record_pool.h"
#include "store/record_text.h"

namespace qm {

// One allocation of a receipt: a positive Payment_Amount pays the invoice whose
// LRN is in Invoice; any other line applies a credit note, whose LRN is then in
// Invoice, with Payment_Amount minus the credit used.
struct Receipt_Detail_Rec : PooledRecord
{
    static constexpr Token BeginToken = 82;
    static constexpr Token EndToken = 83;
    static constexpr Token LastToken = 90;
    static constexpr const char* UnitName = "TLRDIO";
    static constexpr const char* RecordName = "Receipt_Detail_Rec";

    // Members are ordered by size, not by token, so that no padding lies
    // between them.
    quint8 Record_Type = BeginToken;
    quint8 EOR = EndToken;
    qint32 LRN = 0; // renumbered across all live receipts before every save
    qint32 Receipt_Header = 0;
    qint32 Sequence_No = 0;
    qint32 Invoice = 0;
    Money Payment_Amount = 0;
    Money Discount_Amount = 0;
    RecordText Notes;
    LinePtr<Receipt_Detail_Rec> Next; // not stored: the next line of the same receipt
};

// A receipt. The header owns its lines; a voided receipt keeps them.
struct Receipt_Header_Rec : PooledRecord
{
    static constexpr Token BeginToken = 80;
    static constexpr Token EndToken = 81;
    static constexpr Token LastToken = 103;
    static constexpr const char* UnitName = "TLRHIO";
    static constexpr const char* RecordName = "Receipt_Header_Rec";

    // Members are ordered by size, not by token, so that no padding lies
    // between them.
    quint8 Record_Type = BeginToken;
    quint8 EOR = EndToken;
    quint8 Payment_Method = 0;
    bool Printed = false;
    bool Locked = false;
    bool Printed_on_Deposit_Supplement = false;
    bool Invalid = false;
    ShortString<20> Bank; // the drawer's bank
    ShortString<20> Branch;
    ShortString<30> Account_Number;
    ShortString<10> Cheque_Number;
    qint32 LRN = 0;
    qint32 Customer = 0;
    qm::Date Date = 0;
    qint32 Reference_No = 0; // receipt number
    qm::Date DateVoided = 0;
    qint32 Check_Count = 0; // not stored
    Money Total_Amount_Received = 0;
    Money Total_Discount_Applied = 0;
    Money Total_Unallocated = 0;
    Money Unallocated_Balance = 0;
    Money Unallocated_Receipted = 0; // part of the unallocated amount used up since
    RecordText Notes;
    RecordText Information;
    RecordText VoidReason;

    // Not stored.
    LinePtr<Receipt_Detail_Rec> First_Line;
    Receipt_Detail_Rec* Last_Line = nullptr;
};

template <class V> void fields(Receipt_Header_Rec& r, V&& v)
{
    v(82, "LRN", r.LRN);
    v(83, "Customer", r.Customer);
    v(84, "Date", asDate(r.Date));
    v(85, "Reference_No", r.Reference_No);
    v(86, "Payment_Method", r.Payment_Method);
    v(87, "Bank", r.Bank);
    v(88, "Branch", r.Branch);
    v(89, "Account_Number", r.Account_Number);
    v(90, "Cheque_Number", r.Cheque_Number);
    v(91, "Printed", r.Printed);
    v(92, "Notes", r.Notes);
    v(93, "Total_Amount_Received", r.Total_Amount_Received);
    v(94, "Total_Discount_Applied", r.Total_Discount_Applied);
    v(95, "Locked", r.Locked);
    v(96, "Printed_on_Deposit_Supplement", r.Printed_on_Deposit_Supplement);
    v(97, "Information", r.Information);
    v(98, "Total_Unallocated", r.Total_Unallocated);
    v(99, "Unallocated_Balance", r.Unallocated_Balance);
    v(100, "Unallocated_Receipted", r.Unallocated_Receipted);
    v(101, "DateVoided", asDate(r.DateVoided));
    v(102, "VoidReason", r.VoidReason);
    v(103, "Invalid", r.Invalid);
}

template <class V> void fields(Receipt_Detail_Rec& r, V&& v)
{
    v(84, "LRN", r.LRN);
    v(85, "Receipt_Header", r.Receipt_Header);
    v(86, "Sequence_No", r.Sequence_No);
    v(87, "Invoice", r.Invoice);
    v(88, "Payment_Amount", r.Payment_Amount);
    v(89, "Discount_Amount", r.Discount_Amount);
    v(90, "Notes", r.Notes);
}

bool IsAReceipt_Header_Rec(const Receipt_Header_Rec* rec);
void Write_Receipt_Header_Rec(const Receipt_Header_Rec* rec, TIOStream& stream);
void Read_Receipt_Header_Rec(Receipt_Header_Rec& rec, TIOStream& stream);
std::unique_ptr<Receipt_Header_Rec> New_Receipt_Header_Rec();

bool IsAReceipt_Detail_Rec(const Receipt_Detail_Rec* rec);
void Write_Receipt_Detail_Rec(const Receipt_Detail_Rec* rec, TIOStream& stream);
void Read_Receipt_Detail_Rec(Receipt_Detail_Rec& rec, TIOStream& stream);
std::unique_ptr<Receipt_Detail_Rec> New_Receipt_Detail_Rec();

} // namespace qm
