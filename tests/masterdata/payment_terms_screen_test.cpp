/*
 * Drives the payment terms screen, its dialog and the add function, then checks the stored
 * records, the grid and the number of saves asked for. Answers for a dialog or question are queued
 * before the action that needs them is triggered. settle() then lets posted events run, so the
 * saves and redrawn rows have arrived when they are checked; leaving it out on purpose is how a
 * test acts before the screen has caught up.
 */
#include "frame/msg_as_hint.h"
#include "masterdata/decimal_edit.h"
#include "masterdata/payment_terms_dialog.h"
#include "masterdata/payment_terms_form.h"
#include "masterdata_fixture.h"
#include "store/payment_terms_rules.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::MasterData;
using test::settle;

// Looks for the exact text in column 0 and returns -1 if no row has it. Tests ask again after each
// change, since adding or deleting can move rows.
int termsRow(TPaymentTermsForm* screen, const char* code)
{
    for (int row = 0; row < screen->grid()->rowCount(); ++row)
        if (screen->grid()->item(row, 0) && screen->grid()->item(row, 0)->text() == QLatin1String(code))
            return row;
    return -1;
}

TEST(PaymentTermsScreen, EmptyListOffersOnlyAdd)
{
    MasterData k;
    auto* screen = k.show<TPaymentTermsForm>("PaymentTermsForm");
    EXPECT_EQ(screen->title(), QStringLiteral("Harbour Tools Pty Ltd - Payment Terms"));
    EXPECT_FALSE(screen->acSelectAll()->isEnabled());
    EXPECT_FALSE(screen->acDeleteItem()->isEnabled());
    EXPECT_FALSE(screen->acEditItem()->isEnabled());
    EXPECT_TRUE(screen->acAddItem()->isEnabled());
}

// One record is added, changed and deleted in turn. The steps build on each other: each one
// expects one more save than the last, and the change and delete act on the row the add left
// selected.
TEST(PaymentTermsScreen, AddsChangesAndDeletes)
{
    MasterData k;
    auto* screen = k.show<TPaymentTermsForm>("PaymentTermsForm");
    k.onDialog<TEditPaymentTermsForm>([](TEditPaymentTermsForm& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Add a new payment term"));
        EXPECT_EQ(d.cbTerms()->currentText(), QStringLiteral("Standard"));
        EXPECT_EQ(d.lcDue()->text(), QStringLiteral("Payment due in"));
        EXPECT_TRUE(d.lgDueNextMonth()->isHidden());
        // Typed key by key in lower case; the record must still be found as NET30 afterwards.
        QTest::keyClicks(d.eCode(), QStringLiteral("net30"));
        d.eDescription()->setText(QStringLiteral("Thirty days"));
        d.ceDueDay()->setText(QStringLiteral("30"));
        d.ceDiscount()->setText(QStringLiteral("2.5"));
        // A discount of 2.5 without its days is refused: the result stays mrNone and the hint says
        // what is needed. The second click, with 7 days filled in, goes through.
        d.okButton()->click();
        EXPECT_EQ(d.result(), mrNone);
        EXPECT_EQ(d.msgHint()->text(), QStringLiteral("Please enter a number of days between 1 and 365"));
        d.ceDiscountDays()->setText(QStringLiteral("7"));
        d.okButton()->click();
        return d.result();
    });
    screen->acAddItem()->trigger();
    settle();
    Payment_Terms_Rec* net = k.system.PaymentTerms().FindByCode(QStringLiteral("NET30"));
    ASSERT_TRUE(net);
    EXPECT_EQ(net->Due_Day, 30);
    // Kept in thousandths of a per cent, so 2.5 becomes 2500.
    EXPECT_EQ(net->Discount_Percent, 2500);
    EXPECT_EQ(net->Discount_Day, 7);
    const int row = termsRow(screen, "NET30");
    ASSERT_EQ(row, 0);
    EXPECT_EQ(screen->grid()->item(row, 2)->text(), PaymentTermsDesc(net));
    EXPECT_FALSE(screen->grid()->item(row, 2)->text().isEmpty());
    EXPECT_EQ(screen->selectedRecord(), net);
    EXPECT_EQ(k.window.saves, 1);

    k.onDialog<TEditPaymentTermsForm>([](TEditPaymentTermsForm& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Change payment term details"));
        EXPECT_FALSE(d.eCode()->isEnabled());
        // For this type the due day is a day of the month, so the captions change and the
        // next-month label appears.
        d.cbTerms()->setCurrentIndex(1);
        EXPECT_EQ(d.lcDue1()->text(), QStringLiteral("of the month"));
        EXPECT_EQ(d.lcDiscount2()->text(), QStringLiteral("day of the month "));
        EXPECT_FALSE(d.lgDueNextMonth()->isHidden());
        // No month has a day 32, so this is refused, while the 20 below passes.
        d.ceDueDay()->setText(QStringLiteral("32"));
        d.okButton()->click();
        EXPECT_EQ(d.msgHint()->text(), QStringLiteral("Please enter the day of the month on which invoice is due"));
        d.ceDueDay()->setText(QStringLiteral("20"));
        d.ceDueNextMonthDays()->setText(QStringLiteral("5"));
        d.okButton()->click();
        return d.result();
    });
    screen->acEditItem()->trigger();
    settle();
    // The change is made in the record itself, so the pointer found after the add sees the new
    // values.
    EXPECT_EQ(net->Type, 1);
    EXPECT_EQ(net->Due_Day, 20);
    EXPECT_EQ(net->Due_Next_Month_Days, 5);
    EXPECT_EQ(screen->grid()->item(0, 2)->text(), PaymentTermsDesc(net));
    EXPECT_EQ(k.window.saves, 2);

    TCustomer* smith = k.addCustomer("SMITH", "Smith");
    // A customer's terms do not block deletion, as an invoice's would. The reference is set back
    // to 0 instead, so the customer is not left pointing at deleted terms.
    smith->Rec.Payment_Terms = net->LRN;
    k.answers.pushAnswer(mrYes);
    screen->acDeleteItem()->trigger();
    settle();
    ASSERT_EQ(k.answers.messages.size(), 1);
    EXPECT_EQ(k.answers.messages[0].caption, QStringLiteral("Delete payment term?"));
    EXPECT_FALSE(k.system.PaymentTerms().FindByCode(QStringLiteral("NET30")));
    EXPECT_EQ(smith->Rec.Payment_Terms, 0);
    EXPECT_EQ(screen->grid()->rowCount(), 0);
    EXPECT_EQ(k.window.saves, 3);
}

// An invoice holds on to its terms even with a balance of 0, so they can be neither deleted nor
// changed.
TEST(PaymentTermsScreen, TermsOfAPaidInvoiceStay)
{
    MasterData k;
    const Payment_Terms_Rec* cod = k.addTerms("COD", "Cash on delivery", 0, 0);
    const Payment_Terms_Rec* net = k.addTerms("NET30", "Thirty days", 0, 30);
    TCustomer* smith = k.addCustomer("SMITH", "Smith");
    k.addInvoice(smith->Rec.LRN, "", 0, cod->LRN, 0); // paid in full
    auto* screen = k.show<TPaymentTermsForm>("PaymentTermsForm");

    screen->grid()->selectRow(termsRow(screen, "COD"));
    settle();
    EXPECT_FALSE(screen->acDeleteItem()->isEnabled());
    EXPECT_EQ(screen->acDeleteItem()->text(), QStringLiteral("Can't delete payment term(s) (Active)"));
    EXPECT_FALSE(screen->acEditItem()->isEnabled());
    EXPECT_EQ(screen->acEditItem()->text(), QStringLiteral("Can't change this payment term (Active)"));

    // Shortcuts that come before the idle update.
    screen->grid()->selectRow(termsRow(screen, "NET30"));
    settle();
    ASSERT_TRUE(screen->acDeleteItem()->isEnabled());
    // No events run between this selection and the trigger, so the delete action is still enabled
    // from NET30. It has to look at the selection again and leave COD alone; the edit action below
    // gets the same treatment.
    screen->grid()->selectRow(termsRow(screen, "COD"));
    screen->acDeleteItem()->trigger();
    screen->grid()->selectRow(termsRow(screen, "NET30"));
    settle();
    screen->grid()->selectRow(termsRow(screen, "COD"));
    screen->acEditItem()->trigger();
    EXPECT_TRUE(k.answers.messages.isEmpty());
    EXPECT_TRUE(k.answers.dialogs.isEmpty());
    EXPECT_TRUE(k.system.PaymentTerms().FindByCode(QStringLiteral("COD")));

    // Several selected, none in use: both go, after one question by code.
    k.addTerms("EOM", "End of month", 2, 1);
    // EOM was added straight to the store, so the screen must be told to read the list again
    // before termsRow can find it.
    k.system.BroadcastMessage(WM_TERMS_CHANGED, ckRefresh, nullptr);
    settle();
    screen->grid()->clearSelection();
    // selectRow would replace the selection each time; the Select flag adds to it, and Rows takes
    // in the whole row.
    for (const char* code : {"EOM", "NET30"})
        screen->grid()->selectionModel()->select(screen->grid()->model()->index(termsRow(screen, code), 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    settle();
    EXPECT_TRUE(screen->acEditItem()->isEnabled());
    k.answers.pushAnswer(mrYes);
    screen->acDeleteItem()->trigger();
    settle();
    ASSERT_EQ(k.answers.messages.size(), 1);
    // NET30 was added before EOM, yet EOM is named first.
    EXPECT_EQ(k.answers.messages[0].text, QStringLiteral("Are you sure you want to delete payment terms EOM, NET30?"));
    // Three terms less the two deleted leaves COD.
    EXPECT_EQ(k.system.PaymentTerms().Count(), 1);
    (void)net;
}

// Calls the add function without a screen. The fields are filled in first, so it is the cancel,
// returned as -1, that keeps the record out.
TEST(PaymentTermsScreen, CancelChangesNothing)
{
    MasterData k;
    k.onDialog<TEditPaymentTermsForm>([](TEditPaymentTermsForm& d) {
        d.eCode()->setText(QStringLiteral("X"));
        d.eDescription()->setText(QStringLiteral("Never"));
        return int(mrCancel);
    });
    EXPECT_EQ(AddPaymentTerms(k.system, &k.window), -1);
    EXPECT_EQ(k.system.PaymentTerms().Count(), 0);
}

} // namespace
} // namespace qm
