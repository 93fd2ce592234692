/*
 * Runs the upgrade steps on whole customer, company, invoice and receipt records, checking which
 * fields each step reads and writes. The address steps take a postcode from a numeric field, place
 * it by country and then close gaps between the lines. The invoice and receipt steps walk chains
 * of lines, so those tests build the chain before calling the step. Records are changed in place,
 * and the expectations read the same objects afterwards.
 */
#include "store/invoice_list.h"
#include "store/upgrade_steps.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

QByteArray b(const ShortString<60>& s)
{
    return s.bytes();
}

} // namespace

TEST(UpgradeSteps, ContactNames)
{
    Customer_Rec c;
    c.Contact_First_Name.assign("Anna Maria Lopez");
    SplitContactName(c);
    EXPECT_EQ(b(c.Contact_First_Name), "Anna Maria");
    EXPECT_EQ(b(c.Contact_Surname), "Lopez");

    // When the name has only one word, both fields must stay as they were: the blanks around it
    // are kept, and so is a surname that was already there.
    Customer_Rec single;
    single.Contact_First_Name.assign(" Cher ");
    single.Contact_Surname.assign("kept");
    SplitContactName(single);
    EXPECT_EQ(b(single.Contact_First_Name), " Cher ");
    EXPECT_EQ(b(single.Contact_Surname), "kept");
}

TEST(UpgradeSteps, CustomerPostcodeByCountry)
{
    struct Case
    {
        quint8 country;
        const char* lines[5];
        qint32 postcode;
        const char* expected[5];
    };
    // In the first row 3000 goes onto the empty fourth line, below Melbourne; closing the gap on
    // line two then lifts both by one. In the Wellington row the third line already has text, so
    // 6011 is appended there before the line moves up.
    const Case cases[] = {
        // Australia: onto the fourth line, then the gaps close.
        {0, {"1 High St", "", "Melbourne", "", ""}, 3000, {"1 High St", "Melbourne", "3000", "", ""}},
        // Elsewhere: onto the third line.
        {1, {"1 High St", "", "Wellington", "", ""}, 6011, {"1 High St", "Wellington  6011", "", "", ""}},
        {0, {"PO Box 1", "Darwin", "", "", ""}, 800, {"PO Box 1", "Darwin", "0800", "", ""}},
        {2, {"", "", "", "", ""}, 0, {"", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        Customer_Rec r;
        ShortString<60>* lines[5] = {&r.Address_Mailing1, &r.Address_Mailing2, &r.Address_Mailing3,
                                     &r.Address_Common4, &r.Address_Common5};
        for (int i = 0; i < 5; ++i)
            lines[i]->assign(c.lines[i]);
        r.Spare1 = c.postcode;
        PostcodeIntoAddress(r, c.country);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(lines[i]->bytes(), QByteArray(c.expected[i])) << int(c.country) << " line " << i;
        // The step reads the postcode from Spare1 but doesn't clear it.
        EXPECT_EQ(r.Spare1, c.postcode);
    }
}

TEST(UpgradeSteps, CompanyPostcode)
{
    Company_Rec au;
    au.Address_Mail_1.assign("");
    au.Address_Mail_2.assign("2 Low Rd");
    au.Address_Mail_3.assign("Perth");
    // For a company the step reads the postcode from LetterHead_Height. Country is left at its
    // default here, which takes the fourth-line route: 6000 lands below Perth, and the empty first
    // line then closes.
    au.LetterHead_Height = 6000;
    PostcodeIntoAddress(au);
    EXPECT_EQ(b(au.Address_Mail_1), "2 Low Rd");
    EXPECT_EQ(b(au.Address_Mail_2), "Perth");
    EXPECT_EQ(b(au.Address_Mail_3), "6000");
    EXPECT_EQ(b(au.Address_L4), "");

    Company_Rec uk;
    uk.Country = 2;
    uk.Address_Mail_1.assign("3 Mill Lane");
    uk.Address_Mail_3.assign("York");
    uk.LetterHead_Height = 1234;
    PostcodeIntoAddress(uk);
    EXPECT_EQ(b(uk.Address_Mail_1), "3 Mill Lane");
    EXPECT_EQ(b(uk.Address_Mail_2), "York  1234");
    EXPECT_EQ(b(uk.Address_Mail_3), "");
}

TEST(UpgradeSteps, CashSalePostcodeOnlyWithAnAddress)
{
    Invoice_Header_Rec none;
    none.Cash_Sales_Spare1 = 2000;
    PostcodeIntoAddress(none, 0);
    EXPECT_TRUE(none.Cash_Sales_Address_L4.isEmpty());

    // The postcode goes onto line four, giving "Buyer St", "", "", "2000"; the single pass lifts
    // it only to line three. The record without an address above gets no postcode at all.
    Invoice_Header_Rec sale;
    sale.Cash_Sales_Address_L1.assign("Buyer St");
    sale.Cash_Sales_Spare1 = 2000;
    PostcodeIntoAddress(sale, 0);
    EXPECT_EQ(b(sale.Cash_Sales_Address_L1), "Buyer St");
    // Two empty lines in a row: one step closes one gap.
    EXPECT_EQ(b(sale.Cash_Sales_Address_L2), "");
    EXPECT_EQ(b(sale.Cash_Sales_Address_L3), "2000");
    EXPECT_TRUE(sale.Cash_Sales_Address_L4.isEmpty());
}

TEST(UpgradeSteps, LinesAndReceipts)
{
    Invoice_Header_Rec invoice;
    auto discounted = std::make_unique<Invoice_Detail_Rec>();
    discounted->Unit_Price = 9000;
    discounted->Line_Discount = 10000;
    discounted->Quantity = 1500;
    auto plain = std::make_unique<Invoice_Detail_Rec>();
    plain->Unit_Price = 9000;
    plain->Quantity = 2000;
    AddInvoiceLine(invoice, std::move(discounted));
    AddInvoiceLine(invoice, std::move(plain));
    // Only the discounted line changes price, 9000 / 0.9 = 10000, while the quantities of both
    // lines are multiplied by ten.
    UndoDiscountsInPrices(invoice);
    QuantitiesTimesTen(invoice);
    EXPECT_EQ(invoice.First_Line->Unit_Price, 10000);
    EXPECT_EQ(invoice.First_Line->Quantity, 15000);
    EXPECT_EQ(invoice.First_Line->Next->Unit_Price, 9000);
    EXPECT_EQ(invoice.First_Line->Next->Quantity, 20000);

    Receipt_Header_Rec receipt;
    receipt.Total_Amount_Received = 2000;
    receipt.Total_Unallocated = 900;
    // The negative line is the credit note used. The payments add up to 700 + 300 - 500 = 500, and
    // the credit used is 500 as well, the same figures the plain helper is tested with.
    for (Money amount : {700, 300, -500}) {
        auto line = std::make_unique<Receipt_Detail_Rec>();
        line->Payment_Amount = amount;
        AppendToChain(receipt.First_Line, receipt.Last_Line, std::move(line));
    }
    ConvertReceiptTotals(receipt);
    EXPECT_EQ(receipt.Unallocated_Receipted, 400);
    EXPECT_EQ(receipt.Unallocated_Balance, 1500);
    EXPECT_EQ(receipt.Total_Unallocated, 1900);
}
