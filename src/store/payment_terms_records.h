#pragma once

#include "store/record_io.h"

namespace qm {

// Payment terms: the wording and due dates they give are worked out elsewhere
// from Type and the day fields.
struct Payment_Terms_Rec
{
    static constexpr Token BeginToken = 50;
    static constexpr Token EndToken = 51;
    static constexpr Token LastToken = 60;
    static constexpr const char* UnitName = "TLPTIO";
    static constexpr const char* RecordName = "Payment_Terms_Rec";

    quint8 Record_Type = BeginToken;
    qint32 LRN = 0;
    quint8 Type = 0;
    ShortString<8> Code;
    ShortString<150> Description;
    Money Discount_Percent = 0; // thousandths of a per cent; 0 = no settlement discount
    qint32 Discount_Day = 0;
    qint32 Due_Day = 0;
    qint32 Due_Next_Month_Days = 0;
    bool Tagged_For_Deletion = false;
    quint8 EOR = EndToken;
};

template <class V> void fields(Payment_Terms_Rec& r, V&& v)
{
    v(52, "LRN", r.LRN);
    v(53, "Type", r.Type);
    v(54, "Code", r.Code);
    v(55, "Description", r.Description);
    v(56, "Discount_Percent", r.Discount_Percent);
    v(57, "Discount_Day", r.Discount_Day);
    v(58, "Due_Day", r.Due_Day);
    v(59, "Due_Next_Month_Days", r.Due_Next_Month_Days);
    v(60, "Tagged_For_Deletion", r.Tagged_For_Deletion);
}

bool IsAPayment_Terms_Rec(const Payment_Terms_Rec* rec);
void Write_Payment_Terms_Rec(const Payment_Terms_Rec* rec, TIOStream& stream);
void Read_Payment_Terms_Rec(Payment_Terms_Rec& rec, TIOStream& stream);
std::unique_ptr<Payment_Terms_Rec> New_Payment_Terms_Rec();

} // namespace qm
