// Every stored field of every record under the token, type and text capacity
// the file format gives it. The tables are written from the file format and
// set each field by its member, not through the records' own field lists, so
// a list in which two fields had their tokens swapped (which every round trip
// passes) fails here.

#include "records_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace qm;
using namespace qm::testing;

namespace {

// One field: it alone is set, and the record's bytes then hold it alone.
template <class Rec> struct TokenRow
{
    // Unique within one record only: 22 is Fax_No in Company_Rec and LRN in Customer_Rec.
    int token;
    const char* name;
    // Sets the field through a pointer to member, so the row ties the C++ member to the token
    // without asking the record's field list.
    std::function<void(Rec&)> set;
    // Built by the Bytes helper from the row's token and value, without the record's begin and end
    // tokens, which checkTable puts around it.
    QByteArray entry; // the field's bytes in the file
};

// Each value is made from the token, so no two fields of a record hold the
// same one.
template <class Rec, class M> TokenRow<Rec> longInt(int token, const char* name, M member)
{
    // Token 72 gives 7200007. Token 118, the highest a longInt row has here, gives 11800007, well
    // inside qint32. The 7 at the end keeps the value from being a plain multiple of the token.
    const qint32 value = 100000 * token + 7;
    return {token, name, [member, value](Rec& r) { r.*member = value; }, Bytes().longInt(token, value)};
}
template <class Rec, class M> TokenRow<Rec> date(int token, const char* name, M member)
{
    // Never zero, and one apart for neighbouring tokens: 29 gives 146126 and 30 gives 146127, so
    // two dates next to each other in a record still differ.
    const qint32 value = 146097 + token;
    return {token, name, [member, value](Rec& r) { r.*member = value; }, Bytes().date(token, value)};
}
template <class Rec, class M> TokenRow<Rec> money(int token, const char* name, M member)
{
    // The token sits above the low 32 bits: 38 gives 326417514501, whose low half is just 5. Money
    // cut to 32 bits anywhere on the way would lose the token and fail. The cast must come before
    // the shift, as shifting a 32-bit int by 33 is undefined.
    const qint64 value = (qint64(token) << 33) + 5;
    return {token, name, [member, value](Rec& r) { r.*member = value; }, Bytes().money(token, value)};
}
template <class Rec, class M> TokenRow<Rec> byte(int token, const char* name, M member)
{
    // The value is the token itself, which has to fit in 8 bits and not be zero. The byte fields
    // in these tables have tokens from 17 to 95.
    return {token, name, [member, token](Rec& r) { r.*member = quint8(token); }, Bytes().byte(token, token)};
}
template <class Rec, class M> TokenRow<Rec> boolean(int token, const char* name, M member)
{
    // Only true can be tested this way, since a field left at its default adds nothing to the
    // record's bytes. Two booleans of a record hold the same value, so it is the token in the
    // entry that tells them apart.
    return {token, name, [member](Rec& r) { r.*member = true; }, Bytes().boolean(token)};
}
// A text longer than the field: the file holds exactly `capacity` characters.
template <class Rec, class M> TokenRow<Rec> shortStr(int token, const char* name, M member, int capacity)
{
    // Token 12 with capacity 60 gives 63 letters M, of which 60 are expected in the file. The
    // three extra letters make a field declared too long fail as surely as one too short. Letters
    // come round again after 26 tokens, so 12 and 38 share M and differ by their token.
    const QByteArray text(capacity + 3, char('A' + token % 26));
    return {token, name, [member, text](Rec& r) { (r.*member).assign(text); },
            Bytes().shortStr(token, text.left(capacity))};
}
template <class Rec, class M> TokenRow<Rec> ansiStr(int token, const char* name, M member)
{
    // There is no capacity to check here, so the text is short, is expected whole and carries the
    // token: "text of 39" for token 39.
    const QByteArray text = "text of " + QByteArray::number(token);
    return {token, name, [member, text](Rec& r) { r.*member = text; }, Bytes().ansiStr(token, text)};
}

// The table's tokens follow one another from the record's first field to its
// last, every one of them is written as the table says and read back into the
// same field, and the record stores no field the table lacks.
template <class Rec> void checkTable(const std::vector<TokenRow<Rec>>& rows, int firstToken, int lastToken)
{
    // Several tests check more than one record, and the trace names the one that failed.
    SCOPED_TRACE(Rec::RecordName);
    // Stops here on an empty table, because rows.back() below would be undefined. The assertion
    // only leaves this function, so the calling test goes on to its next table.
    ASSERT_FALSE(rows.empty());
    // Checks the table itself: a row left out, doubled or out of order shifts every later index.
    // For Tax_Rec rows 0 to 5 must have tokens 42 to 47.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].token, firstToken + int(i)) << rows[i].name;
    // With the loop above this fixes the number of rows as well: lastToken - firstToken + 1. A
    // table that ends early would pass the loop but fails here.
    EXPECT_EQ(rows.back().token, lastToken);
    EXPECT_EQ(int(Rec::LastToken), lastToken);
    // Catches a field added to the record's list without a row here. The loop below visits only
    // the table's rows and would never notice it.
    EXPECT_EQ(fieldsOf<Rec>().size(), rows.size());

    for (const TokenRow<Rec>& row : rows) {
        // A new record for each row, so the fields set by earlier rows cannot add their entries to
        // these bytes.
        Rec rec;
        row.set(rec);
        // The whole record is compared, not just searched for the entry, so a second field that
        // wrote something would fail too. Each part is made a QByteArray first so that + joins
        // bytes.
        const QByteArray expected = QByteArray(Bytes().tok(Rec::BeginToken)) + row.entry +
                                    QByteArray(Bytes().tok(Rec::EndToken));
        // Ties the member to its token: the value went in through the member, so two swapped
        // tokens show up here. Hex strings let a failure print the bytes in readable form.
        EXPECT_EQ(written(rec).toHex(' ').toStdString(), expected.toHex(' ').toStdString())
            << row.token << " " << row.name;
        Rec back;
        // Starts from the table's bytes and not from what rec wrote, so reading is checked on its
        // own even when writing has failed.
        readBack(expected, back);
        // Writing the record again shows where the reader put the value: in another field it would
        // come out under that field's token, and lost it would leave only the begin and end
        // tokens. This relies on the check above, which has tied each token to its member.
        EXPECT_EQ(written(back), expected) << row.token << " " << row.name;
    }
}

// Invoice, quote and credit-note lines: the same fields in the same order,
// from the first token on.
template <class Line, class H> std::vector<TokenRow<Line>> lineRows(int t, H header, const char* headerName)
{
    using L = Line;
    // The sixteen rows run from t to t + 15: 74 to 89 for invoice lines, 104 to 119 for quotes and
    // 84 to 99 for credit notes. Only the member pointing to the header has a different name in
    // each record, so the caller passes it with its name. L is given explicitly because it cannot
    // be deduced from the arguments, where M stands for the whole pointer type.
    return {
        longInt<L>(t + 0, "LRN", &L::LRN),
        longInt<L>(t + 1, headerName, header),
        longInt<L>(t + 2, "Sequence_No", &L::Sequence_No),
        longInt<L>(t + 3, "Tax_Group", &L::Tax_Group),
        longInt<L>(t + 4, "Item_ID", &L::Item_ID),
        shortStr<L>(t + 5, "Item_Code", &L::Item_Code, 20),
        ansiStr<L>(t + 6, "Item_Desc", &L::Item_Desc),
        money<L>(t + 7, "Quantity", &L::Quantity),
        shortStr<L>(t + 8, "Unit_of_Sale", &L::Unit_of_Sale, 5),
        money<L>(t + 9, "Unit_Price", &L::Unit_Price),
        money<L>(t + 10, "Line_Discount", &L::Line_Discount),
        money<L>(t + 11, "Amount", &L::Amount),
        boolean<L>(t + 12, "Is_a_Service", &L::Is_a_Service),
        ansiStr<L>(t + 13, "Notes", &L::Notes),
        longInt<L>(t + 14, "Tax_Rate", &L::Tax_Rate),
        shortStr<L>(t + 15, "Account_Code", &L::Account_Code, 20),
    };
}

TEST(RecordTokens, Company)
{
    using R = Company_Rec;
    std::vector<TokenRow<R>> rows = {
        shortStr<R>(12, "Company_Name", &R::Company_Name, 60),
        shortStr<R>(13, "Address_Mail_1", &R::Address_Mail_1, 60),
        shortStr<R>(14, "Address_Mail_2", &R::Address_Mail_2, 60),
        shortStr<R>(15, "Address_Mail_3", &R::Address_Mail_3, 60),
        shortStr<R>(16, "Address_L4", &R::Address_L4, 60),
        byte<R>(17, "Country", &R::Country),
        longInt<R>(18, "LetterHead_Height", &R::LetterHead_Height),
        shortStr<R>(19, "Contact_Name", &R::Contact_Name, 60),
        shortStr<R>(20, "Title", &R::Title, 60),
        shortStr<R>(21, "Telephone_No", &R::Telephone_No, 60),
        shortStr<R>(22, "Fax_No", &R::Fax_No, 60),
        shortStr<R>(23, "Email_Address", &R::Email_Address, 60),
        shortStr<R>(24, "GST_Number", &R::GST_Number, 30),
        shortStr<R>(25, "ABN_Number", &R::ABN_Number, 30),
        shortStr<R>(26, "ACN_Number", &R::ACN_Number, 30),
        shortStr<R>(27, "Web_Site_Address", &R::Web_Site_Address, 60),
        shortStr<R>(28, "Logo_File_Name", &R::Logo_File_Name, 128),
        date<R>(29, "Period_Start_Date", &R::Period_Start_Date),
        date<R>(30, "Period_End_Date", &R::Period_End_Date),
        byte<R>(31, "Barcode_Type", &R::Barcode_Type),
        // One BLongInt entry per element that is not zero.
        {32, "Last_Refce", [](R& r) { r.Last_Refce[3] = 77; }, Bytes().bLongInt(32, 3, 77)},
        boolean<R>(33, "Use_Letterhead", &R::Use_Letterhead),
        boolean<R>(34, "GST_Registered", &R::GST_Registered),
        longInt<R>(35, "Last_Deposit_Supplement_No", &R::Last_Deposit_Supplement_No),
        shortStr<R>(36, "Bank_Name", &R::Bank_Name, 40),
        shortStr<R>(37, "Branch_Name", &R::Branch_Name, 40),
        shortStr<R>(38, "Account_Number", &R::Account_Number, 40),
        boolean<R>(39, "Mark_Copy", &R::Mark_Copy),
        longInt<R>(40, "Cash_Sales_Customer_LRN", &R::Cash_Sales_Customer_LRN),
        byte<R>(41, "Preferred_Aging_Period", &R::Preferred_Aging_Period),
        date<R>(42, "Current_Processing_Date", &R::Current_Processing_Date),
        boolean<R>(43, "Always_Use_Todays_Date", &R::Always_Use_Todays_Date),
        boolean<R>(44, "Show_Remittance", &R::Show_Remittance),
        boolean<R>(45, "Show_Bank_Details", &R::Show_Bank_Details),
        shortStr<R>(46, "My_Bank_Name", &R::My_Bank_Name, 60),
        shortStr<R>(47, "My_Bank_Branch_Name", &R::My_Bank_Branch_Name, 60),
        shortStr<R>(48, "My_Bank_Address1", &R::My_Bank_Address1, 60),
        shortStr<R>(49, "My_Bank_Address2", &R::My_Bank_Address2, 60),
        shortStr<R>(50, "My_Bank_Code", &R::My_Bank_Code, 20),
        shortStr<R>(51, "My_Bank_Branch", &R::My_Bank_Branch, 20),
        shortStr<R>(52, "My_Bank_Account_Number", &R::My_Bank_Account_Number, 30),
        shortStr<R>(53, "My_Bank_Suffix", &R::My_Bank_Suffix, 3),
        date<R>(54, "Period_Latest_Date", &R::Period_Latest_Date),
        date<R>(55, "System_Date", &R::System_Date),
        boolean<R>(56, "External_Preview", &R::External_Preview),
        shortStr<R>(57, "My_Bank_Account_Name", &R::My_Bank_Account_Name, 60),
        date<R>(58, "Latest_Date", &R::Latest_Date),
        boolean<R>(59, "GST_Inclusive", &R::GST_Inclusive),
        shortStr<R>(60, "Default_GST_Code", &R::Default_GST_Code, 2),
        shortStr<R>(61, "Address_Street_1", &R::Address_Street_1, 60),
        shortStr<R>(62, "Address_Street_2", &R::Address_Street_2, 60),
        shortStr<R>(63, "Address_Street_3", &R::Address_Street_3, 60),
        boolean<R>(64, "Use_Chart_of_Accounts", &R::Use_Chart_of_Accounts),
    };
    // 53 rows. A field added at the end of Company_Rec needs a new row and a higher last token
    // here, or the checks of LastToken and of the field count fail.
    checkTable(rows, 12, 64);
}

TEST(RecordTokens, Customer)
{
    using R = Customer_Rec;
    // Spare1 has a row like the others, as the record's list counts it and leaving it out would
    // break the run of tokens. The bank fields are shorter than those of Company_Rec, 20, 20 and
    // 30 characters against 40 each, so rows cannot be copied from one table to the other
    // unchecked.
    std::vector<TokenRow<R>> rows = {
        longInt<R>(22, "LRN", &R::LRN),
        shortStr<R>(23, "Code", &R::Code, 8),
        shortStr<R>(24, "Name", &R::Name, 60),
        shortStr<R>(25, "Address_Mailing1", &R::Address_Mailing1, 60),
        shortStr<R>(26, "Address_Mailing2", &R::Address_Mailing2, 60),
        shortStr<R>(27, "Address_Mailing3", &R::Address_Mailing3, 60),
        shortStr<R>(28, "Address_Common4", &R::Address_Common4, 60),
        shortStr<R>(29, "Address_Common5", &R::Address_Common5, 60),
        longInt<R>(30, "Spare1", &R::Spare1),
        shortStr<R>(31, "Contact_First_Name", &R::Contact_First_Name, 60),
        shortStr<R>(32, "Contact_Surname", &R::Contact_Surname, 60),
        shortStr<R>(33, "Salutation", &R::Salutation, 60),
        shortStr<R>(34, "Telephone_No", &R::Telephone_No, 60),
        shortStr<R>(35, "Fax_No", &R::Fax_No, 60),
        shortStr<R>(36, "Email_Address", &R::Email_Address, 60),
        shortStr<R>(37, "Web_Site_Address", &R::Web_Site_Address, 60),
        longInt<R>(38, "Tax_Category", &R::Tax_Category),
        ansiStr<R>(39, "Notes", &R::Notes),
        byte<R>(40, "Send_Invoices_By", &R::Send_Invoices_By),
        byte<R>(41, "Send_Statements_By", &R::Send_Statements_By),
        longInt<R>(42, "Payment_Terms", &R::Payment_Terms),
        money<R>(43, "Credit_Limit", &R::Credit_Limit),
        money<R>(44, "Discount", &R::Discount),
        shortStr<R>(45, "Bank_Name", &R::Bank_Name, 20),
        shortStr<R>(46, "Branch_Name", &R::Branch_Name, 20),
        shortStr<R>(47, "Account_Number", &R::Account_Number, 30),
        date<R>(48, "Last_Invoice_Date", &R::Last_Invoice_Date),
        money<R>(49, "Last_Invoice_Amount", &R::Last_Invoice_Amount),
        date<R>(50, "Last_Receipt_Date", &R::Last_Receipt_Date),
        money<R>(51, "Last_Receipt_Amount", &R::Last_Receipt_Amount),
        boolean<R>(52, "Envelope_Required", &R::Envelope_Required),
        boolean<R>(53, "Label_Required", &R::Label_Required),
        boolean<R>(54, "Selected", &R::Selected),
        longInt<R>(55, "Payment_Method", &R::Payment_Method),
        boolean<R>(56, "Tagged_For_Deletion", &R::Tagged_For_Deletion),
        shortStr<R>(57, "ABN_Number", &R::ABN_Number, 30),
        shortStr<R>(58, "Mobile_No", &R::Mobile_No, 60),
        shortStr<R>(59, "Address_Street1", &R::Address_Street1, 60),
        shortStr<R>(60, "Address_Street2", &R::Address_Street2, 60),
        shortStr<R>(61, "Address_Street3", &R::Address_Street3, 60),
        date<R>(62, "Opening_Balance_Date", &R::Opening_Balance_Date),
        money<R>(63, "Opening_Balance", &R::Opening_Balance),
        money<R>(64, "Opening_Minus_1_Balance", &R::Opening_Minus_1_Balance),
        money<R>(65, "Opening_Minus_2_Balance", &R::Opening_Minus_2_Balance),
        money<R>(66, "Opening_Minus_3_Balance", &R::Opening_Minus_3_Balance),
    };
    // 45 rows. The last four include three neighbouring money fields that differ only by the digit
    // in their names; a swap among them shows because each value carries its own token.
    checkTable(rows, 22, 66);
}

// Each record has its own block so that R can name a different type in each.
TEST(RecordTokens, TaxTermsItemAndAccount)
{
    {
        using R = Tax_Rec;
        // checkTable needs <R> spelled out, because the record type cannot be deduced from a
        // braced list. Code holds 2 characters here: token 43 assigns five letters R and the file
        // keeps "RR".
        checkTable<R>({longInt<R>(42, "LRN", &R::LRN), shortStr<R>(43, "Code", &R::Code, 2),
                       shortStr<R>(44, "Description", &R::Description, 50), money<R>(45, "Rate", &R::Rate),
                       boolean<R>(46, "Tagged_For_Deletion", &R::Tagged_For_Deletion),
                       shortStr<R>(47, "Account_Code", &R::Account_Code, 20)},
                      42, 47);
    }
    {
        using R = Payment_Terms_Rec;
        // Nine rows, 52 to 60. Discount_Percent is stored as money although the three day fields
        // around it are long integers, so its value needs the full 64 bits on the way out and
        // back.
        checkTable<R>({longInt<R>(52, "LRN", &R::LRN), byte<R>(53, "Type", &R::Type),
                       shortStr<R>(54, "Code", &R::Code, 8), shortStr<R>(55, "Description", &R::Description, 150),
                       money<R>(56, "Discount_Percent", &R::Discount_Percent),
                       longInt<R>(57, "Discount_Day", &R::Discount_Day), longInt<R>(58, "Due_Day", &R::Due_Day),
                       longInt<R>(59, "Due_Next_Month_Days", &R::Due_Next_Month_Days),
                       boolean<R>(60, "Tagged_For_Deletion", &R::Tagged_For_Deletion)},
                      52, 60);
    }
    {
        using R = Item_Rec;
        // Is_a_Service and Is_Taxable stand side by side with the same type and the same value,
        // true. If their tokens were swapped, reading back would still succeed, and only the
        // comparison with the table's bytes would fail. Description has no capacity here, while in
        // Tax_Rec and Payment_Terms_Rec it is cut at 50 and 150.
        checkTable<R>({longInt<R>(62, "LRN", &R::LRN), shortStr<R>(63, "Code", &R::Code, 8),
                       ansiStr<R>(64, "Description", &R::Description),
                       boolean<R>(65, "Is_a_Service", &R::Is_a_Service),
                       boolean<R>(66, "Is_Taxable", &R::Is_Taxable), money<R>(67, "Unit_Price", &R::Unit_Price),
                       longInt<R>(68, "Tax_Category", &R::Tax_Category),
                       shortStr<R>(69, "Unit_of_Sale", &R::Unit_of_Sale, 5),
                       boolean<R>(70, "Tagged_For_Deletion", &R::Tagged_For_Deletion),
                       shortStr<R>(71, "Account_Code", &R::Account_Code, 20)},
                      62, 71);
    }
    {
        using R = Account_Rec;
        // Account_Code holds 20 characters here as in Tax_Rec, Item_Rec and the document lines. A
        // smaller capacity in one of them would cut a full-length code assigned to it.
        checkTable<R>({longInt<R>(92, "LRN", &R::LRN), shortStr<R>(93, "Account_Code", &R::Account_Code, 20),
                       shortStr<R>(94, "Account_Description", &R::Account_Description, 60),
                       byte<R>(95, "GST_Class", &R::GST_Class),
                       boolean<R>(96, "Posting_Allowed", &R::Posting_Allowed),
                       boolean<R>(97, "Hide_In_Basic_Chart", &R::Hide_In_Basic_Chart)},
                      92, 97);
    }
}

TEST(RecordTokens, LedgerAndItsDetails)
{
    {
        using R = Ledger_Rec;
        // Eleven rows, 32 to 42. Voided and Invalid are neighbours of the same type, told apart by
        // their tokens alone.
        checkTable<R>({longInt<R>(32, "LRN", &R::LRN), longInt<R>(33, "Customer", &R::Customer),
                       date<R>(34, "Date", &R::Date), byte<R>(35, "Document_Type", &R::Document_Type),
                       longInt<R>(36, "Document_ID", &R::Document_ID), longInt<R>(37, "Reference", &R::Reference),
                       money<R>(38, "Amount", &R::Amount), ansiStr<R>(39, "Notes", &R::Notes),
                       date<R>(40, "From_Date", &R::From_Date), boolean<R>(41, "Voided", &R::Voided),
                       boolean<R>(42, "Invalid", &R::Invalid)},
                      32, 42);
    }
    {
        using R = Ledger_Detail_Rec;
        // This record has no LRN: its first field is Ledger, token 37, which in Ledger_Rec is
        // Reference. A token therefore names a field only once the record is known.
        checkTable<R>({longInt<R>(37, "Ledger", &R::Ledger), date<R>(38, "Date", &R::Date),
                       money<R>(39, "Amount", &R::Amount), ansiStr<R>(40, "Notes", &R::Notes)},
                      37, 40);
    }
}

TEST(RecordTokens, Invoice)
{
    using R = Invoice_Header_Rec;
    // 33 rows, many of them money fields with similar names, such as Total_Amount_Received at 83
    // and Balance at 85. Their values differ in the bits above the low 32, so a mix-up shows in
    // the value as well as in the token.
    std::vector<TokenRow<R>> rows = {
        longInt<R>(72, "LRN", &R::LRN),
        longInt<R>(73, "Customer", &R::Customer),
        longInt<R>(74, "Reference_No", &R::Reference_No),
        date<R>(75, "Date", &R::Date),
        money<R>(76, "Total_Sales_Amount", &R::Total_Sales_Amount),
        money<R>(77, "Total_Tax_Amount", &R::Total_Tax_Amount),
        money<R>(78, "Invoice_Total", &R::Invoice_Total),
        money<R>(79, "Payment_Received", &R::Payment_Received),
        money<R>(80, "Balance_Payable", &R::Balance_Payable),
        longInt<R>(81, "Payment_Terms", &R::Payment_Terms),
        date<R>(82, "Due_Date", &R::Due_Date),
        money<R>(83, "Total_Amount_Received", &R::Total_Amount_Received),
        money<R>(84, "Total_Discount_Applied", &R::Total_Discount_Applied),
        money<R>(85, "Balance", &R::Balance),
        ansiStr<R>(86, "Notes", &R::Notes),
        boolean<R>(87, "Printed", &R::Printed),
        boolean<R>(88, "Locked", &R::Locked),
        boolean<R>(89, "Paid", &R::Paid),
        shortStr<R>(90, "Cash_Sales_Buyer_Name", &R::Cash_Sales_Buyer_Name, 60),
        shortStr<R>(91, "Cash_Sales_ABN", &R::Cash_Sales_ABN, 30),
        shortStr<R>(92, "Cash_Sales_Address_L1", &R::Cash_Sales_Address_L1, 60),
        shortStr<R>(93, "Cash_Sales_Address_L2", &R::Cash_Sales_Address_L2, 60),
        shortStr<R>(94, "Cash_Sales_Address_L3", &R::Cash_Sales_Address_L3, 60),
        shortStr<R>(95, "Cash_Sales_Address_L4", &R::Cash_Sales_Address_L4, 60),
        shortStr<R>(96, "Cash_Sales_Address_L5", &R::Cash_Sales_Address_L5, 60),
        longInt<R>(97, "Cash_Sales_Spare1", &R::Cash_Sales_Spare1),
        ansiStr<R>(98, "Information", &R::Information),
        shortStr<R>(99, "CustRef", &R::CustRef, 12),
        date<R>(100, "DateVoided", &R::DateVoided),
        ansiStr<R>(101, "VoidReason", &R::VoidReason),
        boolean<R>(102, "GST_Inclusive", &R::GST_Inclusive),
        date<R>(103, "Time_of_Supply", &R::Time_of_Supply),
        boolean<R>(104, "GST_Registered", &R::GST_Registered),
    };
    checkTable(rows, 72, 104);
    // The lines start at 74, inside the header's own range of 72 to 104, so the first token has to
    // be passed and cannot be taken from where the header ends.
    checkTable(lineRows<Invoice_Detail_Rec>(74, &Invoice_Detail_Rec::Invoice_Header, "Invoice_Header"), 74, 89);
}

TEST(RecordTokens, Receipt)
{
    using R = Receipt_Header_Rec;
    // 22 rows. Bank, Branch and Account_Number have the capacities of the customer's bank fields,
    // 20, 20 and 30, so those texts fit here uncut.
    std::vector<TokenRow<R>> rows = {
        longInt<R>(82, "LRN", &R::LRN),
        longInt<R>(83, "Customer", &R::Customer),
        date<R>(84, "Date", &R::Date),
        longInt<R>(85, "Reference_No", &R::Reference_No),
        byte<R>(86, "Payment_Method", &R::Payment_Method),
        shortStr<R>(87, "Bank", &R::Bank, 20),
        shortStr<R>(88, "Branch", &R::Branch, 20),
        shortStr<R>(89, "Account_Number", &R::Account_Number, 30),
        shortStr<R>(90, "Cheque_Number", &R::Cheque_Number, 10),
        boolean<R>(91, "Printed", &R::Printed),
        ansiStr<R>(92, "Notes", &R::Notes),
        money<R>(93, "Total_Amount_Received", &R::Total_Amount_Received),
        money<R>(94, "Total_Discount_Applied", &R::Total_Discount_Applied),
        boolean<R>(95, "Locked", &R::Locked),
        boolean<R>(96, "Printed_on_Deposit_Supplement", &R::Printed_on_Deposit_Supplement),
        ansiStr<R>(97, "Information", &R::Information),
        money<R>(98, "Total_Unallocated", &R::Total_Unallocated),
        money<R>(99, "Unallocated_Balance", &R::Unallocated_Balance),
        money<R>(100, "Unallocated_Receipted", &R::Unallocated_Receipted),
        date<R>(101, "DateVoided", &R::DateVoided),
        ansiStr<R>(102, "VoidReason", &R::VoidReason),
        boolean<R>(103, "Invalid", &R::Invalid),
    };
    checkTable(rows, 82, 103);

    using D = Receipt_Detail_Rec;
    // Receipt lines have seven fields of their own, so lineRows does not fit them. Payment_Amount
    // and Discount_Amount are neighbours of one type: their values are built from 88 and 89 and
    // cannot be taken for each other.
    checkTable<D>({longInt<D>(84, "LRN", &D::LRN), longInt<D>(85, "Receipt_Header", &D::Receipt_Header),
                   longInt<D>(86, "Sequence_No", &D::Sequence_No), longInt<D>(87, "Invoice", &D::Invoice),
                   money<D>(88, "Payment_Amount", &D::Payment_Amount),
                   money<D>(89, "Discount_Amount", &D::Discount_Amount), ansiStr<D>(90, "Notes", &D::Notes)},
                  84, 90);
}

TEST(RecordTokens, Quote)
{
    using R = Quote_Header_Rec;
    // Sixteen rows, 102 to 117. The table is close to the invoice's but has Valid_Until where that
    // has Due_Date, and no fields for payment or voiding, so the tokens of the two drift apart
    // after Invoice_Total and Quote_Total.
    std::vector<TokenRow<R>> rows = {
        longInt<R>(102, "LRN", &R::LRN),
        longInt<R>(103, "Customer", &R::Customer),
        longInt<R>(104, "Reference_No", &R::Reference_No),
        date<R>(105, "Date", &R::Date),
        money<R>(106, "Total_Sales_Amount", &R::Total_Sales_Amount),
        money<R>(107, "Total_Tax_Amount", &R::Total_Tax_Amount),
        money<R>(108, "Quote_Total", &R::Quote_Total),
        date<R>(109, "Valid_Until", &R::Valid_Until),
        longInt<R>(110, "Payment_Terms", &R::Payment_Terms),
        ansiStr<R>(111, "Notes", &R::Notes),
        boolean<R>(112, "Printed", &R::Printed),
        boolean<R>(113, "Locked", &R::Locked),
        ansiStr<R>(114, "Information", &R::Information),
        shortStr<R>(115, "CustRef", &R::CustRef, 12),
        boolean<R>(116, "GST_Inclusive", &R::GST_Inclusive),
        boolean<R>(117, "GST_Registered", &R::GST_Registered),
    };
    checkTable(rows, 102, 117);
    // Also sixteen rows, but starting two tokens later than the header. Passing 102 here would
    // fail at the first row.
    checkTable(lineRows<Quote_Detail_Rec>(104, &Quote_Detail_Rec::Quote_Header, "Quote_Header"), 104, 119);
}

TEST(RecordTokens, CreditNote)
{
    using R = Credit_Note_Header_Rec;
    // 22 rows up to 133, the highest token in these tables. The member is spelled Custref here and
    // CustRef in invoices and quotes, with a capacity of 12 in all three.
    std::vector<TokenRow<R>> rows = {
        longInt<R>(112, "LRN", &R::LRN),
        longInt<R>(113, "Customer", &R::Customer),
        longInt<R>(114, "Reference_No", &R::Reference_No),
        date<R>(115, "Date", &R::Date),
        money<R>(116, "Total_Credit_Amount", &R::Total_Credit_Amount),
        money<R>(117, "Total_Tax_Amount", &R::Total_Tax_Amount),
        money<R>(118, "Credit_Note_Total", &R::Credit_Note_Total),
        money<R>(119, "Amount_Credited", &R::Amount_Credited),
        money<R>(120, "Balance_Payable", &R::Balance_Payable),
        money<R>(121, "Total_Amount_Credited", &R::Total_Amount_Credited),
        money<R>(122, "Balance", &R::Balance),
        ansiStr<R>(123, "Notes", &R::Notes),
        boolean<R>(124, "Printed", &R::Printed),
        boolean<R>(125, "Locked", &R::Locked),
        boolean<R>(126, "Paid", &R::Paid),
        ansiStr<R>(127, "Information", &R::Information),
        date<R>(128, "Credit_Applied_Date", &R::Credit_Applied_Date),
        shortStr<R>(129, "Custref", &R::Custref, 12),
        date<R>(130, "DateVoided", &R::DateVoided),
        ansiStr<R>(131, "VoidReason", &R::VoidReason),
        boolean<R>(132, "GST_Inclusive", &R::GST_Inclusive),
        boolean<R>(133, "GST_Registered", &R::GST_Registered),
    };
    checkTable(rows, 112, 133);
    // Credit_Note_Header takes token 85, the second place, as the header member does in the other
    // two kinds of line. The range 84 to 99 lies wholly below the header's 112 to 133.
    checkTable(lineRows<Credit_Note_Detail_Rec>(84, &Credit_Note_Detail_Rec::Credit_Note_Header,
                                                "Credit_Note_Header"),
               84, 99);
}

} // namespace
