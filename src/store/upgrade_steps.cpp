/*
 * Rewrites one record in place from an older data layout to the present one: contact name, unit
 * prices, address lines, quantities or receipt totals. The functions pick the fields, or walk a
 * document's lines from First_Line through Next, and call helpers for the splitting, price,
 * postcode and totals rules. Nothing here marks a record as converted, so a step must run just
 * once on it: a second QuantitiesTimesTen would turn 10 into 100.
 */
#include "store/upgrade_steps.h"

#include "store/upgrade_helpers.h"

namespace qm {

void SplitContactName(Customer_Rec& customer)
{
    // The parts get buffers of their own because the helper reads a view of Contact_First_Name, so
    // that field is overwritten only after the split. When the split returns false, both fields
    // stay as they were.
    QByteArray first;
    QByteArray surname;
    if (!SplitContactName(customer.Contact_First_Name.view(), first, surname)) return;
    customer.Contact_First_Name.assign(first);
    customer.Contact_Surname.assign(surname);
}

template <class Header> void UndoDiscountsInPrices(Header& document)
{
    for (auto* line = document.First_Line.get(); line; line = line->Next.get())
        if (line->Line_Discount != 0)
            line->Unit_Price = UndoLineDiscount(line->Unit_Price, line->Line_Discount);
}

// The template body is in this source file, so other sources can link only the header types
// instantiated here.
template void UndoDiscountsInPrices(Invoice_Header_Rec&);
template void UndoDiscountsInPrices(Credit_Note_Header_Rec&);

void PostcodeIntoAddress(Company_Rec& c)
{
    AppendPostcode(c.Country != 0 ? c.Address_Mail_3 : c.Address_L4, c.LetterHead_Height);
    MoveAddressLinesUp({&c.Address_Mail_1, &c.Address_Mail_2, &c.Address_Mail_3, &c.Address_L4});
}

void PostcodeIntoAddress(Customer_Rec& c, quint8 country)
{
    AppendPostcode(country != 0 ? c.Address_Mailing3 : c.Address_Common4, c.Spare1);
    MoveAddressLinesUp({&c.Address_Mailing1, &c.Address_Mailing2, &c.Address_Mailing3, &c.Address_Common4,
                        &c.Address_Common5});
}

void PostcodeIntoAddress(Invoice_Header_Rec& i, quint8 country)
{
    // With all five lines empty the function stops, or the postcode would become an address by
    // itself.
    if (i.Cash_Sales_Address_L1.isEmpty() && i.Cash_Sales_Address_L2.isEmpty() &&
        i.Cash_Sales_Address_L3.isEmpty() && i.Cash_Sales_Address_L4.isEmpty() &&
        i.Cash_Sales_Address_L5.isEmpty())
        return;
    AppendPostcode(country != 0 ? i.Cash_Sales_Address_L3 : i.Cash_Sales_Address_L4, i.Cash_Sales_Spare1);
    MoveAddressLinesUp({&i.Cash_Sales_Address_L1, &i.Cash_Sales_Address_L2, &i.Cash_Sales_Address_L3,
                        &i.Cash_Sales_Address_L4, &i.Cash_Sales_Address_L5});
}

template <class Header> void QuantitiesTimesTen(Header& document)
{
    for (auto* line = document.First_Line.get(); line; line = line->Next.get())
        line->Quantity *= 10;
}

template void QuantitiesTimesTen(Invoice_Header_Rec&);
template void QuantitiesTimesTen(Quote_Header_Rec&);
template void QuantitiesTimesTen(Credit_Note_Header_Rec&);

void ConvertReceiptTotals(Receipt_Header_Rec& receipt)
{
    qint64 paid = 0;
    qint64 credits = 0;
    for (auto* line = receipt.First_Line.get(); line; line = line->Next.get()) {
        // Payments of 200 and -50 give paid 150 and credits 50: a negative payment lowers the
        // first sum and raises the second.
        paid += line->Payment_Amount;
        if (line->Payment_Amount < 0) credits -= line->Payment_Amount;
    }
    ReceiptTotals totals{receipt.Total_Amount_Received, receipt.Total_Unallocated,
                         receipt.Unallocated_Balance, receipt.Unallocated_Receipted};
    ConvertReceiptTotals(totals, paid, credits);
    receipt.Total_Unallocated = totals.totalUnallocated;
    receipt.Unallocated_Balance = totals.unallocatedBalance;
    receipt.Unallocated_Receipted = totals.unallocatedReceipted;
}

} // namespace qm
