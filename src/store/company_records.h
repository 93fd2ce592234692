/*
 * Holds a company's own details, settings and numbering counters as one plain record, and ties
 * each stored member to a numeric tag. The struct gives the members and their defaults, while
 * fields() hands the stored ones to a visitor in tag order, each with its tag and name. A member
 * added to the struct alone is therefore not seen by a visitor: it needs an entry in fields() too,
 * with a tag inside the range that the token constants set.
 */
#pragma once

#include "store/record_io.h"

namespace qm {

// Elements of Company_Rec::Last_Refce, the company's numbering counters.
enum LastRefceIndex : int {
    // These values are positions in a stored array, so they must stay as they are: with
    // lrReceiptNo moved from 4 to 3, an existing file's receipt counter would be looked for in the
    // wrong element.
    lrQuoteNo = 0,          // last quote number
    lrInvoiceNo = 1,        // last invoice number
    lrCreditNoteNo = 2,     // last credit note number
    lrReceiptNo = 4,        // last receipt number
    lrLetterNo = 6,         // last letter number
    lrInvoicesLastLRN = 10, // highest invoice record number ever handed out
    lrQuotesLastLRN = 11,   // highest quote record number ever handed out
};

// The company's own details and settings; one per company, held by the system
// object.
struct Company_Rec
{
    // Doubles as the section token in a company file: readPiece compares the token it has just
    // read with this one to know that the company record follows.
    static constexpr Token BeginToken = 10;
    static constexpr Token EndToken = 11;
    // Equals the highest tag in fields(), so a field added there with tag 65 needs this raised to
    // 65 as well.
    static constexpr Token LastToken = 64;
    static constexpr const char* UnitName = "TLCOIO";
    static constexpr const char* RecordName = "Company_Rec";

    quint8 Record_Type = BeginToken;
    ShortString<60> Company_Name; // empty until the company has been set up
    ShortString<60> Address_Mail_1;
    ShortString<60> Address_Mail_2;
    ShortString<60> Address_Mail_3;
    ShortString<60> Address_L4;
    quint8 Country = 0; // 0 Australia, 1 New Zealand, 2 United Kingdom
    qint32 LetterHead_Height = 0;
    ShortString<60> Contact_Name;
    ShortString<60> Title;
    ShortString<60> Telephone_No;
    ShortString<60> Fax_No;
    ShortString<60> Email_Address;
    ShortString<30> GST_Number;
    ShortString<30> ABN_Number;
    ShortString<30> ACN_Number;
    ShortString<60> Web_Site_Address;
    ShortString<128> Logo_File_Name;
    qm::Date Period_Start_Date = 0;
    qm::Date Period_End_Date = 0;
    quint8 Barcode_Type = 0;
    // Valid indexes are 0 to 20. The enumerators name seven of them, the highest being 11; gaps
    // such as 3 and 5 are elements all the same.
    std::array<qint32, 21> Last_Refce = {}; // indexed by LastRefceIndex
    bool Use_Letterhead = false;
    bool GST_Registered = false;
    qint32 Last_Deposit_Supplement_No = 0;
    ShortString<40> Bank_Name;
    ShortString<40> Branch_Name;
    ShortString<40> Account_Number;
    bool Mark_Copy = false;
    qint32 Cash_Sales_Customer_LRN = 0;
    quint8 Preferred_Aging_Period = 0; // 0 seven days, 1 fourteen, 2 thirty, 3 calendar months
    qm::Date Current_Processing_Date = 0;
    bool Always_Use_Todays_Date = false;
    bool Show_Remittance = false;
    bool Show_Bank_Details = false;
    ShortString<60> My_Bank_Name;
    ShortString<60> My_Bank_Branch_Name;
    ShortString<60> My_Bank_Address1;
    ShortString<60> My_Bank_Address2;
    ShortString<20> My_Bank_Code;
    ShortString<20> My_Bank_Branch;
    ShortString<30> My_Bank_Account_Number;
    ShortString<3> My_Bank_Suffix;
    qm::Date Period_Latest_Date = 0;
    qm::Date System_Date = 0; // date of the last save
    bool External_Preview = false;
    ShortString<60> My_Bank_Account_Name;
    qm::Date Latest_Date = 0;
    bool GST_Inclusive = false;
    ShortString<2> Default_GST_Code;
    ShortString<60> Address_Street_1;
    ShortString<60> Address_Street_2;
    ShortString<60> Address_Street_3;
    bool Use_Chart_of_Accounts = false;
    // Like Record_Type, this has no entry in fields(), so a visitor is not given it as a tagged
    // value.
    quint8 EOR = EndToken;
};

// The record is taken by non-const reference so that one table can serve a visitor that fills the
// members as well as one that only looks at them. The same visitor object is called for each
// entry, so it may carry state from one to the next.
template <class V> void fields(Company_Rec& r, V&& v)
{
    // Tags start at 12, just after EndToken, and run to 64 without a gap or a repeat.
    v(12, "Company_Name", r.Company_Name);
    v(13, "Address_Mail_1", r.Address_Mail_1);
    v(14, "Address_Mail_2", r.Address_Mail_2);
    v(15, "Address_Mail_3", r.Address_Mail_3);
    v(16, "Address_L4", r.Address_L4);
    v(17, "Country", r.Country);
    v(18, "LetterHead_Height", r.LetterHead_Height);
    v(19, "Contact_Name", r.Contact_Name);
    v(20, "Title", r.Title);
    v(21, "Telephone_No", r.Telephone_No);
    v(22, "Fax_No", r.Fax_No);
    v(23, "Email_Address", r.Email_Address);
    v(24, "GST_Number", r.GST_Number);
    v(25, "ABN_Number", r.ABN_Number);
    v(26, "ACN_Number", r.ACN_Number);
    v(27, "Web_Site_Address", r.Web_Site_Address);
    v(28, "Logo_File_Name", r.Logo_File_Name);
    // asDate tells the visitor that the value is a date; the bare member would leave it only the
    // C++ type to go by.
    v(29, "Period_Start_Date", asDate(r.Period_Start_Date));
    v(30, "Period_End_Date", asDate(r.Period_End_Date));
    v(31, "Barcode_Type", r.Barcode_Type);
    // Every element is stored, element 0 (the last quote number) included.
    v(32, "Last_Refce", asIndexed(r.Last_Refce, "coLast_Refce"));
    v(33, "Use_Letterhead", r.Use_Letterhead);
    v(34, "GST_Registered", r.GST_Registered);
    v(35, "Last_Deposit_Supplement_No", r.Last_Deposit_Supplement_No);
    v(36, "Bank_Name", r.Bank_Name);
    v(37, "Branch_Name", r.Branch_Name);
    v(38, "Account_Number", r.Account_Number);
    v(39, "Mark_Copy", r.Mark_Copy);
    v(40, "Cash_Sales_Customer_LRN", r.Cash_Sales_Customer_LRN);
    v(41, "Preferred_Aging_Period", r.Preferred_Aging_Period);
    v(42, "Current_Processing_Date", asDate(r.Current_Processing_Date));
    v(43, "Always_Use_Todays_Date", r.Always_Use_Todays_Date);
    v(44, "Show_Remittance", r.Show_Remittance);
    v(45, "Show_Bank_Details", r.Show_Bank_Details);
    v(46, "My_Bank_Name", r.My_Bank_Name);
    v(47, "My_Bank_Branch_Name", r.My_Bank_Branch_Name);
    v(48, "My_Bank_Address1", r.My_Bank_Address1);
    v(49, "My_Bank_Address2", r.My_Bank_Address2);
    v(50, "My_Bank_Code", r.My_Bank_Code);
    v(51, "My_Bank_Branch", r.My_Bank_Branch);
    v(52, "My_Bank_Account_Number", r.My_Bank_Account_Number);
    v(53, "My_Bank_Suffix", r.My_Bank_Suffix);
    v(54, "Period_Latest_Date", asDate(r.Period_Latest_Date));
    v(55, "System_Date", asDate(r.System_Date));
    v(56, "External_Preview", r.External_Preview);
    v(57, "My_Bank_Account_Name", r.My_Bank_Account_Name);
    v(58, "Latest_Date", asDate(r.Latest_Date));
    v(59, "GST_Inclusive", r.GST_Inclusive);
    v(60, "Default_GST_Code", r.Default_GST_Code);
    v(61, "Address_Street_1", r.Address_Street_1);
    v(62, "Address_Street_2", r.Address_Street_2);
    v(63, "Address_Street_3", r.Address_Street_3);
    v(64, "Use_Chart_of_Accounts", r.Use_Chart_of_Accounts);
}

// No allocator: the one company record lives inside the system object.
bool IsACompany_Rec(const Company_Rec* rec);
void Write_Company_Rec(const Company_Rec* rec, TIOStream& stream);
// Expects the stream to be just past BeginToken: readPiece takes that token itself before calling
// this, and passes a newly made record.
void Read_Company_Rec(Company_Rec& rec, TIOStream& stream);

} // namespace qm
