/*
 * Tests the two dialogs used when money is taken, one for payment details and one for the buyer of
 * a cash sale, along with the plain functions that hold their rules. The rule tests call those
 * functions with text alone. The form tests set fields as a user would and read back button
 * states, hints and results. Where a function opens its own dialog, the answer must be queued
 * before the call.
 */
#include "sales/cash_sales_customer_form.h"
#include "sales/payment_details_form.h"
#include "sales/payment_dialog_rules.h"
#include "sales/sales_fixture.h"

#include "frame/msg_as_hint.h"
#include "store/payment_methods.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

// Each line loses its outer blanks and then its last word if that is a number, and is added unless
// the list has it already. "Sydney 2010" becomes "Sydney", a duplicate, and "sydney" counts as the
// same entry, so the first spelling stays.
TEST(PaymentDialogRules, AddressLookupsDropPostcodesAndDuplicates)
{
    struct Case
    {
        QStringList lines;
        QStringList lookup;
    };
    // "12345" has no blank before it and is kept whole. An empty line adds nothing, unlike a line
    // of blanks.
    const Case cases[] = {
        {{"Christchurch 8011"}, {"Christchurch"}},
        {{"Sydney 2000", "Sydney 2010", "sydney"}, {"Sydney"}},
        {{"  Auckland 1010  "}, {"Auckland"}},
        {{"Main Road West"}, {"Main Road West"}},
        {{"Unit 4 High St"}, {"Unit 4 High St"}}, // only the part after the last blank counts
        {{"12345"}, {"12345"}},
        {{""}, {}},
        {{"   "}, {""}}, // blanks alone add an empty entry
    };
    for (const Case& c : cases) {
        QStringList lookup;
        for (const QString& line : c.lines)
            AddAddressLookup(lookup, line);
        EXPECT_EQ(lookup, c.lookup) << c.lines.join('|').toStdString();
    }
}

TEST(PaymentDialogRules, BuyerAndReceiptNumberChecks)
{
    // A name is required plus at least one further detail. The last argument counts as soon as it
    // is not empty: "1" is no valid ABN but enables saving, as its validity is left to
    // CheckBuyerABN.
    EXPECT_FALSE(BuyerSaveEnabled("Jo", "", "", ""));
    EXPECT_TRUE(BuyerSaveEnabled("Jo", "", "Suburb", ""));
    EXPECT_TRUE(BuyerSaveEnabled("Jo", "", "", "1"));
    EXPECT_FALSE(BuyerSaveEnabled("", "Street", "", ""));
    EXPECT_TRUE(CheckBuyerABN("").isEmpty());
    EXPECT_TRUE(CheckBuyerABN(QLatin1String(ValidAbn)).isEmpty());
    // Eleven digits, as an ABN must have, but they fail its check digits. An empty ABN passes,
    // since the buyer may have given an address instead.
    EXPECT_EQ(CheckBuyerABN("51 824 753 557"), "Invalid ABN Number");

    SalesWorld w;
    auto r = New_Receipt_Header_Rec();
    r->Reference_No = 5;
    w.system.Receipts().Add(std::move(r));
    // The text is what gets checked. With "5" and 6 the answer is that the number is used,
    // although 6 itself is free.
    EXPECT_EQ(CheckPaymentDetails(w.system.Receipts(), "", 6),
              "Please enter a reference number for the payment");
    EXPECT_EQ(CheckPaymentDetails(w.system.Receipts(), "0", 0),
              "Please enter a reference number for the payment");
    EXPECT_EQ(CheckPaymentDetails(w.system.Receipts(), "5", 5), "This receipt number has already been used");
    EXPECT_EQ(CheckPaymentDetails(w.system.Receipts(), "5", 6), "This receipt number has already been used");
    EXPECT_TRUE(CheckPaymentDetails(w.system.Receipts(), "6", 6).isEmpty());
}

// Walks one dialog through changes of method, a bad key, a used number, a missing number and at
// last a free one.
TEST(PaymentDetailsForm, ChequeDetailsFollowTheMethodAndComeBackOnOk)
{
    SalesWorld w;
    TPaymentDetailsForm form(w.system.Receipts());
    EXPECT_EQ(form.windowTitle(), "Enter Payment Details");
    ASSERT_EQ(form.cbPaymentMethod()->count(), 10);
    form.SetReceiptNumber(6);
    EXPECT_FALSE(form.eRefce()->isEnabled());
    EXPECT_EQ(form.eRefce()->text(), "6");
    // Qt counts child widgets as hidden until their parent is first shown, so the dialog must be
    // open before isHidden() says anything about the payment method.
    form.show();
    EXPECT_TRUE(form.lgChequeItems()->isHidden());
    form.SetPaymentMethod(pmCheque);
    EXPECT_FALSE(form.lgChequeItems()->isHidden());
    form.eBank()->setText("ANZ");
    // Sent as key presses so that the field can turn the letter away while typing: the digits and
    // the dash stay, the "a" does not.
    QTest::keyClicks(form.eAccount(), "12-34a");
    EXPECT_EQ(form.eAccount()->text(), "12-34");
    form.SetPaymentMethod(3);
    EXPECT_TRUE(form.lgChequeItems()->isHidden());
    EXPECT_EQ(form.Bank(), "ANZ"); // hidden, but still returned

    // A number taken meanwhile is refused and the dialog stays open.
    auto r = New_Receipt_Header_Rec();
    // The dialog is already open when this receipt appears, so the check must look at the receipts
    // as they are now and not at a copy from the start.
    r->Reference_No = 6;
    w.system.Receipts().Add(std::move(r));
    EXPECT_FALSE(form.CheckEntries());
    EXPECT_EQ(form.msgHint()->text(), "This receipt number has already been used");
    form.SetReceiptNumber(0);
    EXPECT_FALSE(form.CheckEntries());
    EXPECT_EQ(form.msgHint()->text(), "Please enter a reference number for the payment");
    form.SetReceiptNumber(7);
    form.okButton()->click();
    EXPECT_EQ(form.result(), mrOk);
}

TEST(CashSalesCustomerForm, SaveNeedsANameAndAnAddressOrAbn)
{
    SalesWorld w;
    // Set before the form is built, so that the lookup for the second address line can pick it up
    // without its postcode.
    w.customer(AcmeCode)->Rec.Address_Mailing2.setText(QStringLiteral("Christchurch 8011"));
    TEditCashSalesCustomerForm form(w.system);
    EXPECT_EQ(form.windowTitle(), "Enter Customer Details");
    EXPECT_EQ(form.okButton()->text(), "&Save");
    EXPECT_EQ(form.Lookups().line2, (QStringList{"Christchurch"}));
    EXPECT_FALSE(form.okButton()->isEnabled());
    form.eName()->setText("Jo Citizen");
    EXPECT_FALSE(form.okButton()->isEnabled());
    // The third address line does not count towards saving; an entry in the ABN field does, even
    // an invalid one, which is refused later by CheckEntries.
    form.eAddress(3)->setText("Somewhere");
    EXPECT_FALSE(form.okButton()->isEnabled());
    form.eABN()->setText("51 824 753 557");
    EXPECT_TRUE(form.okButton()->isEnabled());
    EXPECT_FALSE(form.CheckEntries());
    EXPECT_EQ(form.msgHint()->text(), "Invalid ABN Number");
    form.eABN()->setText(QLatin1String(ValidAbn));
    EXPECT_TRUE(form.CheckEntries());
}

TEST(CashSalesCustomerForm, EditingTheBuyerKeepsTheAbnOnlyInAustralia)
{
    for (const quint8 country : {quint8(0), quint8(2)}) {
        SalesWorld w(country);
        auto header = New_Invoice_Header_Rec();
        header->Cash_Sales_ABN.setText(QStringLiteral("old"));
        // Plays the user for the next dialog, which EditCashSalesCustomer opens below, so it has
        // to be queued before that call. The cast relies on that dialog being this form.
        w.answers.pushDialog([&](QDialog& dialog) {
            auto& form = static_cast<TEditCashSalesCustomerForm&>(dialog);
            form.show();
            EXPECT_EQ(form.liABN()->isVisible(), country == 0);
            form.eName()->setText("Jo Citizen");
            form.eAddress(1)->setText("3 Beach Road");
            // For country 2 the typed "x" must not reach the header, and the ABN stored earlier is
            // cleared as well.
            form.eABN()->setText(country == 0 ? QLatin1String(ValidAbn) : QLatin1String("x"));
            return int(mrOk);
        });
        ASSERT_TRUE(EditCashSalesCustomer(nullptr, w.system, *header));
        EXPECT_EQ(header->Cash_Sales_Buyer_Name.text(), "Jo Citizen");
        EXPECT_EQ(header->Cash_Sales_Address_L1.text(), "3 Beach Road");
        EXPECT_EQ(header->Cash_Sales_ABN.text(), country == 0 ? QLatin1String(ValidAbn) : QString());

        // Cancelled: the header stays as it was.
        w.answers.pushDialog([](QDialog& dialog) {
            static_cast<TEditCashSalesCustomerForm&>(dialog).eName()->setText("Someone else");
            return int(mrCancel);
        });
        EXPECT_FALSE(EditCashSalesCustomer(nullptr, w.system, *header));
        EXPECT_EQ(header->Cash_Sales_Buyer_Name.text(), "Jo Citizen");
    }
}
