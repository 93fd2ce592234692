// Each record unit against bytes built by hand from the file format, its own
// error texts, and the rules particular to some records (counters, run-time fields,
// chains, shared tokens).

#include "records_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qm;
using namespace qm::testing;

namespace {

// A record written through its unit's writer, compared with hand-built bytes,
// then read back through its unit's reader and written again.
struct BytesCase
{
    // Printed with a mismatch, since every case runs through the same two comparisons and the line
    // number alone cannot tell them apart.
    const char* name;
    // Builds a new record on each call, fills it and returns what the unit's writer produced,
    // begin and end tokens included.
    std::function<QByteArray()> write;
    // Takes a whole record, begin token included, and returns the bytes written from the record
    // that was read.
    std::function<QByteArray(const QByteArray&)> readAndWrite;
    // Built with Bytes or plain hex, not with TIOStream, so a mistake made alike in writer and
    // reader cannot cancel itself out.
    QByteArray expected;
};

// Hides the record type behind two closures over QByteArray, so cases for different records fit in
// one array. The reader and writer are passed as plain function pointers, which pins the test to
// the unit's named functions and not to the shared templates.
template <class Rec>
BytesCase bytesCase(const char* name, void (*writer)(const Rec*, TIOStream&),
                    void (*reader)(Rec&, TIOStream&), std::function<void(Rec&)> setUp, QByteArray expected)
{
    // The closures outlive this call, so the function pointers and setUp are captured by copy;
    // references to the parameters would dangle.
    auto write = [writer, setUp] {
        Rec rec;
        setUp(rec);
        TIOStream stream;
        writer(&rec, stream);
        return stream.Bytes();
    };
    auto readAndWrite = [writer, reader](const QByteArray& bytes) {
        TIOStream in(bytes);
        // The begin token is taken off first, as readBack does, because the unit's reader starts
        // at the token after it.
        in.ReadToken();
        Rec rec;
        reader(rec, in);
        TIOStream out;
        // Writing the record again is how the read is checked: a field the reader lost is missing
        // from these bytes, and one it put in the wrong member comes out under another token.
        writer(&rec, out);
        return out.Bytes();
    };
    return BytesCase{name, write, readAndWrite, std::move(expected)};
}

// Both directions are held against the same expected bytes: the writer must produce them from the
// members, and the reader must take them in well enough for the writer to produce them once more.
TEST(RecordBytes, EachUnitWritesAndReadsItsFields)
{
    // Members a setUp leaves alone keep their defaults and have no entry in the expected bytes,
    // because the writer leaves such fields out. Entries stand in ascending token order, whatever
    // order setUp assigns them in.
    const BytesCase cases[] = {
        bytesCase<Company_Rec>(
            "company", Write_Company_Rec, Read_Company_Rec,
            [](Company_Rec& r) {
                r.Company_Name.assign("Acme");
                r.Country = 2;
                r.Last_Refce[lrQuoteNo] = 7; // element 0 is a counter too
                // An array element is stored as token, tag 14, a one-byte index and the value.
                // This one has index 11, so it becomes 32, 14, 11 and then 300 as 2C 01 00 00.
                // Elements left at zero get no entry.
                r.Last_Refce[lrQuotesLastLRN] = 300;
                // The last element of the array, with a negative value, covers the upper end of
                // the index and the sign: the value is stored as FF FF FF FF.
                r.Last_Refce[20] = -1;
                // Dates take four bytes like a long integer but have tag 4 instead of 3; 146097 is
                // stored as B1 3A 02 00.
                r.System_Date = 146097;
                // A true flag is its token and tag 2 with no value byte after them; false is shown
                // by the field being absent.
                r.Use_Chart_of_Accounts = true;
            },
            Bytes()
                .tok(10)
                .shortStr(12, "Acme")
                .byte(17, 2)
                .bLongInt(32, 0, 7)
                .bLongInt(32, 11, 300)
                .bLongInt(32, 20, -1)
                .date(55, 146097)
                .boolean(64)
                .tok(11)),
        // The customer of the worked example: LRN 5 and a three-letter code.
        bytesCase<Customer_Rec>(
            "customer", Write_Customer_Rec, Read_Customer_Rec,
            [](Customer_Rec& r) {
                // The expected hex reads: 14 is begin token 20; 16 03 is token 22 with the long
                // integer tag, then 5 in little-endian order; 17 07 03 is token 23 with the short
                // string tag and length 3, then ABC; 15 is end token 21.
                r.LRN = 5;
                r.Code.assign("ABC");
            },
            QByteArray::fromHex("14"
                                "1603"
                                "05000000"
                                "1707"
                                "03"
                                "414243"
                                "15")),
        bytesCase<Customer_Rec>(
            "customer text in Windows-1252", Write_Customer_Rec, Read_Customer_Rec,
            [](Customer_Rec& r) {
                // The text is stored one byte per character: é becomes E9 and the euro sign 80, so
                // the length byte is 6. In UTF-8 the same text would take 9 bytes.
                r.Name.setText(QStringLiteral("Café €"));
                // Notes takes bytes that are already encoded, hence the explicit conversion. The
                // expected literal is split after \x80 because a hex escape runs on through every
                // hex digit, and the 5 would otherwise become part of it.
                r.Notes = ToWin1252(u"Owes €5");
                // Money is a signed 64-bit value, so -2 is stored as FE followed by seven FF
                // bytes.
                r.Opening_Minus_3_Balance = -2;
            },
            Bytes()
                .tok(20)
                .shortStr(24, QByteArray("Caf\xE9 \x80"))
                .ansiStr(39, QByteArray("Owes \x80"
                                        "5"))
                .money(66, -2)
                .tok(21)),
        bytesCase<Tax_Rec>(
            "tax", Write_Tax_Rec, Read_Tax_Rec,
            [](Tax_Rec& r) {
                r.LRN = 1;
                r.Code.assign("G");
                // This rate is stored as eight-byte money, while Tax_Rate on an invoice line is a
                // four-byte long integer. The two layouts must not be unified, or existing records
                // could no longer be read.
                r.Rate = 10000;
                r.Tax_Total = 999; // run-time only
                r.Account_Code.assign("2-1300");
            },
            Bytes().tok(40).longInt(42, 1).shortStr(43, "G").money(45, 10000).shortStr(47, "2-1300").tok(41)),
        bytesCase<Payment_Terms_Rec>(
            "payment terms", Write_Payment_Terms_Rec, Read_Payment_Terms_Rec,
            [](Payment_Terms_Rec& r) {
                r.Type = 2;
                r.Code.assign("N20");
                r.Due_Day = 20;
                r.Tagged_For_Deletion = true;
            },
            Bytes().tok(50).byte(53, 2).shortStr(54, "N20").longInt(58, 20).boolean(60).tok(51)),
        bytesCase<Item_Rec>(
            "item", Write_Item_Rec, Read_Item_Rec,
            [](Item_Rec& r) {
                r.Code.assign("WIDGET");
                // This text has tag 16 and a four-byte length, so its entry starts 40 10 0B 00 00
                // 00 for 11 characters. Code and Unit_of_Sale have tag 7 and a single length byte.
                r.Description = "Blue widget";
                r.Is_Taxable = true;
                r.Unit_Price = 1995;
                r.Unit_of_Sale.assign("each");
            },
            Bytes()
                .tok(60)
                .shortStr(63, "WIDGET")
                .ansiStr(64, "Blue widget")
                .boolean(66)
                .money(67, 1995)
                .shortStr(69, "each")
                .tok(61)),
        bytesCase<Account_Rec>(
            "account", Write_Account_Rec, Read_Account_Rec,
            [](Account_Rec& r) {
                r.Account_Code.assign("1-1000");
                r.GST_Class = 3;
                r.Hide_In_Basic_Chart = true;
            },
            Bytes().tok(90).shortStr(93, "1-1000").byte(95, 3).boolean(97).tok(91)),
        bytesCase<Ledger_Rec>(
            "ledger entry", Write_Ledger_Rec, Read_Ledger_Rec,
            [](Ledger_Rec& r) {
                r.LRN = 3;
                r.Customer = 5;
                r.Date = 150000;
                // Stored as a single byte; the expected 9 fixes the number behind the constant,
                // which must not change once records hold it.
                r.Document_Type = ldStatement;
                // A negative amount is sign-extended over all eight bytes: -12345 is stored as C7
                // CF and then six FF bytes.
                r.Amount = -12345;
                r.Notes = "Statement";
                r.Running_Balance = 77; // run-time only
                r.Invalid = true;
            },
            Bytes()
                .tok(30)
                .longInt(32, 3)
                .longInt(33, 5)
                .date(34, 150000)
                .byte(35, 9)
                .money(38, -12345)
                .ansiStr(39, "Statement")
                .boolean(42)
                .tok(31)),
        bytesCase<Ledger_Detail_Rec>(
            "ledger detail", Write_Ledger_Detail_Rec, Read_Ledger_Detail_Rec,
            [](Ledger_Detail_Rec& r) {
                r.Ledger = 3;
                // The stored value is 00 00 00 00 01 00 00 00. A writer that looked only at the
                // lower 32 bits to decide whether the field is empty would drop it.
                r.Amount = qint64(1) << 32; // only the upper half set
            },
            Bytes().tok(35).longInt(37, 3).money(39, qint64(1) << 32).tok(36)),
        // A draft invoice without lines: no number is written.
        bytesCase<Invoice_Header_Rec>(
            "draft invoice", Write_Invoice_Header_Rec, Read_Invoice_Header_Rec,
            [](Invoice_Header_Rec& r) {
                // Reference_No stays zero here, so the expected bytes go from token 73 straight to
                // 75; the voided invoice below shows token 74 in use.
                r.LRN = 4;
                r.Customer = 5;
                r.Date = 160000;
            },
            Bytes().tok(70).longInt(72, 4).longInt(73, 5).date(75, 160000).tok(71)),
        bytesCase<Invoice_Header_Rec>(
            "voided invoice", Write_Invoice_Header_Rec, Read_Invoice_Header_Rec,
            [](Invoice_Header_Rec& r) {
                r.Reference_No = 101;
                r.Invoice_Total = 11000;
                r.Cash_Sales_Address_L5.assign("NSW");
                r.DateVoided = 160001;
                r.VoidReason = "Duplicate";
                r.GST_Registered = true;
            },
            Bytes()
                .tok(70)
                .longInt(74, 101)
                .money(78, 11000)
                .shortStr(96, "NSW")
                .date(100, 160001)
                .ansiStr(101, "Duplicate")
                .boolean(104)
                .tok(71)),
        bytesCase<Invoice_Detail_Rec>(
            "invoice line", Write_Invoice_Detail_Rec, Read_Invoice_Detail_Rec,
            [](Invoice_Detail_Rec& r) {
                r.Invoice_Header = 4;
                r.Item_Desc = "Labour";
                r.Quantity = 15000;
                // Four bytes with tag 3, 10 27 00 00, although Quantity just before it is
                // eight-byte money.
                r.Tax_Rate = 10000;
                r.Account_Code.assign("4-1000");
            },
            Bytes()
                .tok(72)
                .longInt(75, 4)
                .ansiStr(80, "Labour")
                .money(81, 15000)
                .longInt(88, 10000)
                .shortStr(89, "4-1000")
                .tok(73)),
        bytesCase<Receipt_Header_Rec>(
            "voided receipt", Write_Receipt_Header_Rec, Read_Receipt_Header_Rec,
            [](Receipt_Header_Rec& r) {
                r.Reference_No = 12;
                r.Payment_Method = 3;
                // The number is kept as text, so its leading zeros survive: the length byte is 6,
                // not 3.
                r.Cheque_Number.assign("000123");
                r.Total_Amount_Received = 5000;
                r.DateVoided = 160002;
                r.Invalid = true;
            },
            Bytes()
                .tok(80)
                .longInt(85, 12)
                .byte(86, 3)
                .shortStr(90, "000123")
                .money(93, 5000)
                .date(101, 160002)
                .boolean(103)
                .tok(81)),
        bytesCase<Receipt_Detail_Rec>(
            "receipt line applying credit", Write_Receipt_Detail_Rec, Read_Receipt_Detail_Rec,
            [](Receipt_Detail_Rec& r) {
                // Receipt lines and credit note lines both run from token 82 to 83, and token 85
                // holds the header's number in both. Later tokens differ, with the amount at 88
                // here and at 95 there, so the begin token does not tell which reader to use; the
                // caller has to know.
                r.Receipt_Header = 2;
                r.Invoice = 4;
                r.Payment_Amount = -500;
                r.Notes = "credit";
            },
            Bytes().tok(82).longInt(85, 2).longInt(87, 4).money(88, -500).ansiStr(90, "credit").tok(83)),
        bytesCase<Quote_Header_Rec>(
            "quote", Write_Quote_Header_Rec, Read_Quote_Header_Rec,
            [](Quote_Header_Rec& r) {
                r.Quote_Total = 2200;
                r.Valid_Until = 160030;
                r.CustRef.assign("PO-77");
                r.GST_Inclusive = true;
            },
            Bytes().tok(100).money(108, 2200).date(109, 160030).shortStr(115, "PO-77").boolean(116).tok(101)),
        bytesCase<Quote_Detail_Rec>(
            "quote line", Write_Quote_Detail_Rec, Read_Quote_Detail_Rec,
            [](Quote_Detail_Rec& r) {
                r.Quote_Header = 2;
                r.Item_Code.assign("SVC");
                r.Is_a_Service = true;
                r.Account_Code.assign("4-2000");
            },
            Bytes()
                .tok(102)
                .longInt(105, 2)
                .shortStr(109, "SVC")
                .boolean(116)
                .shortStr(119, "4-2000")
                .tok(103)),
        bytesCase<Credit_Note_Header_Rec>(
            "credit note", Write_Credit_Note_Header_Rec, Read_Credit_Note_Header_Rec,
            [](Credit_Note_Header_Rec& r) {
                r.LRN = 8;
                r.Balance = 300;
                r.Credit_Applied_Date = 160005;
                r.Custref.assign("RMA1");
                r.GST_Registered = true;
            },
            Bytes()
                .tok(110)
                .longInt(112, 8)
                .money(122, 300)
                .date(128, 160005)
                .shortStr(129, "RMA1")
                .boolean(133)
                .tok(111)),
        bytesCase<Credit_Note_Detail_Rec>(
            "credit note line", Write_Credit_Note_Detail_Rec, Read_Credit_Note_Detail_Rec,
            [](Credit_Note_Detail_Rec& r) {
                // The header's number has the same token 85 as on a receipt line, but the amount
                // and notes sit at 95 and 97, past the 90 where the receipt line above has its
                // notes.
                r.Credit_Note_Header = 8;
                r.Amount = -300;
                r.Notes = "returned";
            },
            Bytes().tok(82).longInt(85, 8).money(95, -300).ansiStr(97, "returned").tok(83)),
    };
    // The checks do not stop at the first mismatch, so one run reports every record whose layout
    // has changed. Spaced hex makes the differing byte easy to find in the output.
    for (const BytesCase& c : cases) {
        const QByteArray bytes = c.write();
        EXPECT_EQ(bytes.toHex(' '), c.expected.toHex(' ')) << c.name;
        EXPECT_EQ(c.readAndWrite(c.expected).toHex(' '), c.expected.toHex(' ')) << c.name;
    }
}

// Each unit is called through its own named reader, and the whole message is compared, so a reader
// wired to another record's name or unit prefix is caught.
TEST(RecordBytes, EachReaderNamesItsUnitForAnUnknownToken)
{
    struct Case
    {
        std::function<void(TIOStream&)> read;
        // A value outside the record's own token range, either just past the end, as 65 is after
        // the company's last field 64, or below the begin token, as 49 is for payment terms.
        int token;
        const char* text;
    };
    const Case cases[] = {
        {[](TIOStream& s) {
             Company_Rec r;
             Read_Company_Rec(r, s);
         },
         65, "TLCOIO Error: Unknown token 65 in Read_Company_Rec"},
        {[](TIOStream& s) {
             Customer_Rec r;
             Read_Customer_Rec(r, s);
         },
         67, "TLCUIO Error: Unknown token 67 in Read_Customer_Rec"},
        {[](TIOStream& s) {
             Tax_Rec r;
             Read_Tax_Rec(r, s);
         },
         48, "TLTXIO Error: Unknown token 48 in Read_Tax_Rec"},
        {[](TIOStream& s) {
             Payment_Terms_Rec r;
             Read_Payment_Terms_Rec(r, s);
         },
         49, "TLPTIO Error: Unknown token 49 in Read_Payment_Terms_Rec"},
        {[](TIOStream& s) {
             Item_Rec r;
             Read_Item_Rec(r, s);
         },
         72, "TLITIO Error: Unknown token 72 in Read_Item_Rec"},
        {[](TIOStream& s) {
             Account_Rec r;
             Read_Account_Rec(r, s);
         },
         98, "TLACIO Error: Unknown token 98 in Read_Account_Rec"},
        {[](TIOStream& s) {
             Ledger_Rec r;
             Read_Ledger_Rec(r, s);
         },
         43, "TLLEIO Error: Unknown token 43 in Read_Ledger_Rec"},
        {[](TIOStream& s) {
             Ledger_Detail_Rec r;
             Read_Ledger_Detail_Rec(r, s);
         },
         41, "TLLDIO Error: Unknown token 41 in Read_Ledger_Detail_Rec"},
        {[](TIOStream& s) {
             Invoice_Header_Rec r;
             Read_Invoice_Header_Rec(r, s);
         },
         105, "TLIHIO Error: Unknown token 105 in Read_Invoice_Header_Rec"},
        {[](TIOStream& s) {
             Invoice_Detail_Rec r;
             Read_Invoice_Detail_Rec(r, s);
         },
         90, "TLIDIO Error: Unknown token 90 in Read_Invoice_Detail_Rec"},
        {[](TIOStream& s) {
             Receipt_Header_Rec r;
             Read_Receipt_Header_Rec(r, s);
         },
         104, "TLRHIO Error: Unknown token 104 in Read_Receipt_Header_Rec"},
        // Receipt and credit-note lines share their tokens but not their range.
        {[](TIOStream& s) {
             Receipt_Detail_Rec r;
             Read_Receipt_Detail_Rec(r, s);
         },
         91, "TLRDIO Error: Unknown token 91 in Read_Receipt_Detail_Rec"},
        {[](TIOStream& s) {
             Quote_Header_Rec r;
             Read_Quote_Header_Rec(r, s);
         },
         99, "TLQHIO Error: Unknown token 99 in Read_Quote_Header_Rec"},
        {[](TIOStream& s) {
             Quote_Detail_Rec r;
             Read_Quote_Detail_Rec(r, s);
         },
         120, "TLQDIO Error: Unknown token 120 in Read_Quote_Detail_Rec"},
        {[](TIOStream& s) {
             Credit_Note_Header_Rec r;
             Read_Credit_Note_Header_Rec(r, s);
         },
         134, "TLCHIO Error: Unknown token 134 in Read_Credit_Note_Header_Rec"},
        {[](TIOStream& s) {
             Credit_Note_Detail_Rec r;
             Read_Credit_Note_Detail_Rec(r, s);
         },
         100, "TLCDIO Error: Unknown token 100 in Read_Credit_Note_Detail_Rec"},
    };
    for (const Case& c : cases) {
        // There is no begin token, since the reader starts after it. The trailing 254 is refused
        // by the readers too, so one that skipped the first token would raise an error naming 254,
        // and the text would not match.
        TIOStream stream(Bytes().tok(c.token).tok(254));
        try {
            c.read(stream);
            // Reached only when the reader returns normally; without it a reader that accepted the
            // token would pass unnoticed.
            ADD_FAILURE() << c.text << " not raised";
        } catch (const ERecordError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.text));
        }
    }
}

TEST(RecordBytes, NamedTypeChecksAndAllocatorsUseTheirUnit)
{
    // Gives the text of the record error, or an empty string when nothing was raised, so a missing
    // error shows up as a plain mismatch. Other exception types pass through and fail the test.
    auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const ERecordError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message([] { IsATax_Rec(nullptr); }), "TLTXIO Error: Pointer is NIL in IsATax_Rec");
    EXPECT_EQ(message([] { IsALedger_Rec(nullptr); }), "TLLEIO Error: Pointer is NIL in IsALedger_Rec");
    EXPECT_EQ(message([] {
                  Customer_Rec r;
                  // 40 is the begin token of a tax record, so this is a valid type value that
                  // belongs to a different record.
                  r.Record_Type = 40;
                  IsACustomer_Rec(&r);
              }),
              "TLCUIO Error: Type is invalid in IsACustomer_Rec");
    EXPECT_EQ(message([] {
                  auto r = New_Credit_Note_Detail_Rec();
                  // The writer runs the type check before writing, so the message names
                  // IsACredit_Note_Detail_Rec although the failing call is the writer.
                  r->EOR = 0;
                  TIOStream s;
                  Write_Credit_Note_Detail_Rec(r.get(), s);
              }),
              "TLCDIO Error: EOR is missing in IsACredit_Note_Detail_Rec");

    const auto header = New_Quote_Header_Rec();
    EXPECT_EQ(header->Record_Type, 100);
    EXPECT_EQ(header->EOR, 101);
    EXPECT_TRUE(IsAQuote_Header_Rec(header.get()));
    // Both kinds of line carry 82, so Record_Type cannot be used to tell a receipt line from a
    // credit note line.
    EXPECT_EQ(New_Receipt_Detail_Rec()->Record_Type, 82);
    EXPECT_EQ(New_Credit_Note_Detail_Rec()->Record_Type, 82);
}

// The index comes from the file as one byte and can be anything up to 255, while the array has 21
// elements. The cases take both ends of the valid range, the first index past it and the largest a
// byte can hold.
TEST(RecordBytes, LastRefceIndexMustLieInTheArray)
{
    struct Case
    {
        int index;
        const char* error; // empty when the entry is read
    };
    const Case cases[] = {
        {0, ""},
        {20, ""},
        {21, "TLCOIO Error: coLast_Refce is out of bounds [ 0 20 ], value is 21"},
        {255, "TLCOIO Error: coLast_Refce is out of bounds [ 0 20 ], value is 255"},
    };
    for (const Case& c : cases) {
        // For index 21 the stream is 32, 14, 21, 2A 00 00 00 and then end token 11.
        TIOStream stream(Bytes().bLongInt(32, c.index, 42).tok(11));
        Company_Rec rec;
        try {
            Read_Company_Rec(rec, stream);
            // Getting here means the index was accepted, which is right only for the cases with an
            // empty error text.
            EXPECT_STREQ(c.error, "") << c.index;
            EXPECT_EQ(rec.Last_Refce[size_t(c.index)], 42);
        } catch (const ERecordError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.error)) << c.index;
        }
    }
}

// The length byte says 200, so the reader has to consume all 200 bytes while keeping 150. Had it
// stopped at 150, the next byte, x or 120, would be taken as a token and refused as unknown.
TEST(RecordBytes, PaymentTermsDescriptionIsCutTo150)
{
    const QByteArray stored(200, 'x');
    TIOStream stream(Bytes().shortStr(55, stored).tok(51));
    Payment_Terms_Rec rec;
    Read_Payment_Terms_Rec(rec, stream);
    EXPECT_EQ(rec.Description.bytes(), stored.left(150));
}

// Values kept only while the program runs never reach the file, and a record
// read from the file starts with them at zero.
TEST(RecordBytes, RunTimeFieldsAreNeitherWrittenNorRead)
{
    Customer_Rec customer;
    customer.Code.assign("C1");
    // The reference bytes, taken while only the stored Code is set; after the run-time fields
    // change, the output must still equal them.
    const QByteArray plain = written(customer);
    customer.Current_Balance = 1;
    customer.Minus_1_Balance = 2;
    customer.Minus_2_Balance = 3;
    customer.Minus_3_Balance = 4;
    customer.Total_Balance = 10;
    customer.First_Ledger_Index = -1;
    customer.Aged_Total = 10;
    EXPECT_EQ(written(customer), plain);

    // The copy starts with the run-time values set, so the zeros checked below show that the
    // reader clears the record before filling it. A fresh record would pass even if it did not.
    Customer_Rec back = customer;
    // Dropping the first byte removes the begin token, which the reader expects to be gone
    // already.
    TIOStream stream(plain.mid(1));
    Read_Customer_Rec(back, stream);
    EXPECT_EQ(back.Code.bytes(), "C1");
    EXPECT_EQ(back.Total_Balance, 0);
    EXPECT_EQ(back.First_Ledger_Index, 0);
    EXPECT_EQ(back.Aged_Total, 0);

    // A header writes its own fields only; its lines follow it in the file.
    Invoice_Header_Rec invoice;
    invoice.LRN = 1;
    invoice.Check_Count = 5;
    // release() hands the new line over to LinePtr, which owns it from here on. Last_Line is a
    // plain pointer to the same line and must not free it.
    invoice.First_Line = LinePtr<Invoice_Detail_Rec>(New_Invoice_Detail_Rec().release());
    invoice.Last_Line = invoice.First_Line.get();
    // A nonzero amount gives the line something to store, so a header writer that walked its lines
    // would add bytes to the output.
    invoice.Last_Line->Amount = 100;
    EXPECT_EQ(written(invoice), QByteArray(Bytes().tok(70).longInt(72, 1).tok(71)));
}

// Lines own the rest of their chain; a very long chain from a damaged file is
// freed without deep recursion.
TEST(RecordBytes, LongChainIsFreedWithoutRecursion)
{
    auto entry = New_Ledger_Rec();
    // With nested destructor calls, each line would hold a stack frame open while the next was
    // freed, and 300000 of them would be likely to exhaust the stack.
    for (int i = 0; i < 300000; ++i) {
        LinePtr<Ledger_Detail_Rec> detail(New_Ledger_Detail_Rec().release());
        // Taken before the move below, which leaves detail empty.
        Ledger_Detail_Rec* raw = detail.get();
        // Last_Detail is null only on the first pass, when the line becomes the head. After that
        // each line is hung on the current tail, so appending never walks the chain.
        if (entry->Last_Detail)
            entry->Last_Detail->Next = std::move(detail);
        else
            entry->First_Detail = std::move(detail);
        // Moved on only after linking, because the branch above still needs the old tail to attach
        // the new line.
        entry->Last_Detail = raw;
    }
    // The whole chain is freed here, starting from the entry that owns the first line.
    entry.reset();
    // There is no value to compare: reaching this point is the result, as a stack overflow would
    // have ended the process.
    SUCCEED();
}

} // namespace
