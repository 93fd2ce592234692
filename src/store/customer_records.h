/*
 * Holds one customer's data and, in fields, the list of members that make up its stored form. A
 * visitor passed to fields receives a token, a name and the member itself, so one list can serve
 * different kinds of work on the whole record. Members that are worked out at run time live in the
 * struct but are missing from that list.
 */
#pragma once

#include "store/record_io.h"
#include "store/record_text.h"

namespace qm {

// A customer; held inside its TCustomer object.
struct Customer_Rec
{
    // Also the value TCustomer::RecordType returns, and the token by which TCustomers::ReadRecords
    // recognises a customer.
    static constexpr Token BeginToken = 20;
    static constexpr Token EndToken = 21;
    // Equals the highest token in fields, so a member added there as 67 needs this raised with it.
    static constexpr Token LastToken = 66;
    static constexpr const char* UnitName = "TLCUIO";
    static constexpr const char* RecordName = "Customer_Rec";

    // Members are ordered by size, not by token, so that no padding lies
    // between them.
    quint8 Record_Type = BeginToken;
    quint8 EOR = EndToken;
    quint8 Send_Invoices_By = 0;
    quint8 Send_Statements_By = 0;
    bool Envelope_Required = false;
    bool Label_Required = false;
    bool Selected = false;
    bool Tagged_For_Deletion = false;
    ShortString<8> Code; // unique; the customer list's sort key
    ShortString<60> Name;
    ShortString<60> Address_Mailing1;
    ShortString<60> Address_Mailing2;
    ShortString<60> Address_Mailing3;
    ShortString<60> Address_Common4; // shared by the postal and the street address
    ShortString<60> Address_Common5;
    ShortString<60> Contact_First_Name;
    ShortString<60> Contact_Surname;
    ShortString<60> Salutation;
    ShortString<60> Telephone_No;
    ShortString<60> Fax_No;
    ShortString<60> Email_Address;
    ShortString<60> Web_Site_Address;
    ShortString<20> Bank_Name;
    ShortString<20> Branch_Name;
    ShortString<30> Account_Number;
    ShortString<30> ABN_Number;
    ShortString<60> Mobile_No;
    ShortString<60> Address_Street1;
    ShortString<60> Address_Street2;
    ShortString<60> Address_Street3;
    // 0 until the customer is numbered; TCustomers::Add then assigns the next free number.
    qint32 LRN = 0;
    qint32 Spare1 = 0;
    qint32 Tax_Category = 0;  // LRN of a Tax_Rec
    qint32 Payment_Terms = 0; // LRN of a Payment_Terms_Rec
    qm::Date Last_Invoice_Date = 0;
    qm::Date Last_Receipt_Date = 0;
    qint32 Payment_Method = 0;
    // The ledger view shows an opening entry only when this date and Opening_Balance are both
    // nonzero.
    qm::Date Opening_Balance_Date = 0;
    qint32 First_Ledger_Index = 0; // not stored; -1 when the customer has no entry, once refreshed
    Money Credit_Limit = 0;
    Money Discount = 0;
    Money Last_Invoice_Amount = 0;
    Money Last_Receipt_Amount = 0;
    Money Opening_Balance = 0;
    Money Opening_Minus_1_Balance = 0;
    Money Opening_Minus_2_Balance = 0;
    Money Opening_Minus_3_Balance = 0;

    // Not stored: the aged balances of the last balance refresh.
    Money Current_Balance = 0;
    Money Minus_1_Balance = 0;
    Money Minus_2_Balance = 0;
    Money Minus_3_Balance = 0;
    Money Total_Balance = 0;
    Money Aged_Total = 0;

    RecordText Notes; // Windows-1252, any length
};

// Visits the stored members in token order, 22 to 66. The token ties a value to its member, so a
// number must not be changed or given to another member while files using it exist. Record_Type,
// EOR, First_Ledger_Index and the balances from Current_Balance to Aged_Total are not visited.
template <class V> void fields(Customer_Rec& r, V&& v)
{
    v(22, "LRN", r.LRN);
    v(23, "Code", r.Code);
    v(24, "Name", r.Name);
    v(25, "Address_Mailing1", r.Address_Mailing1);
    v(26, "Address_Mailing2", r.Address_Mailing2);
    v(27, "Address_Mailing3", r.Address_Mailing3);
    v(28, "Address_Common4", r.Address_Common4);
    v(29, "Address_Common5", r.Address_Common5);
    // Spare1 still occupies token 30, so that number is not free for a new member.
    v(30, "Spare1", r.Spare1);
    v(31, "Contact_First_Name", r.Contact_First_Name);
    v(32, "Contact_Surname", r.Contact_Surname);
    v(33, "Salutation", r.Salutation);
    v(34, "Telephone_No", r.Telephone_No);
    v(35, "Fax_No", r.Fax_No);
    v(36, "Email_Address", r.Email_Address);
    v(37, "Web_Site_Address", r.Web_Site_Address);
    v(38, "Tax_Category", r.Tax_Category);
    v(39, "Notes", r.Notes);
    v(40, "Send_Invoices_By", r.Send_Invoices_By);
    v(41, "Send_Statements_By", r.Send_Statements_By);
    v(42, "Payment_Terms", r.Payment_Terms);
    v(43, "Credit_Limit", r.Credit_Limit);
    v(44, "Discount", r.Discount);
    v(45, "Bank_Name", r.Bank_Name);
    v(46, "Branch_Name", r.Branch_Name);
    v(47, "Account_Number", r.Account_Number);
    // The asDate wrapper lets a visitor tell a date from a plain number; a new date member needs
    // it as well.
    v(48, "Last_Invoice_Date", asDate(r.Last_Invoice_Date));
    v(49, "Last_Invoice_Amount", r.Last_Invoice_Amount);
    v(50, "Last_Receipt_Date", asDate(r.Last_Receipt_Date));
    v(51, "Last_Receipt_Amount", r.Last_Receipt_Amount);
    v(52, "Envelope_Required", r.Envelope_Required);
    v(53, "Label_Required", r.Label_Required);
    v(54, "Selected", r.Selected);
    v(55, "Payment_Method", r.Payment_Method);
    v(56, "Tagged_For_Deletion", r.Tagged_For_Deletion);
    v(57, "ABN_Number", r.ABN_Number);
    v(58, "Mobile_No", r.Mobile_No);
    // The street lines carry tokens 59 to 61, far from the postal lines at 25 to 27: neither the
    // place in the struct nor the kind of data decides a number.
    v(59, "Address_Street1", r.Address_Street1);
    v(60, "Address_Street2", r.Address_Street2);
    v(61, "Address_Street3", r.Address_Street3);
    // The opening figures are stored because no ledger holds an entry for them.
    v(62, "Opening_Balance_Date", asDate(r.Opening_Balance_Date));
    v(63, "Opening_Balance", r.Opening_Balance);
    v(64, "Opening_Minus_1_Balance", r.Opening_Minus_1_Balance);
    v(65, "Opening_Minus_2_Balance", r.Opening_Minus_2_Balance);
    v(66, "Opening_Minus_3_Balance", r.Opening_Minus_3_Balance);
}

// No allocator: every customer record lives inside its TCustomer.
bool IsACustomer_Rec(const Customer_Rec* rec);
void Write_Customer_Rec(const Customer_Rec* rec, TIOStream& stream);
void Read_Customer_Rec(Customer_Rec& rec, TIOStream& stream);

} // namespace qm
