/*
 * Drives the customer form through key presses, clicks and direct text changes, then checks what
 * reached the customer list. Apart from the cash sale case, the tests first give onDialog a
 * handler, then call AddCustomer or EditCustomer; the handler runs inside that call, while the
 * form exists. It returns either the form's own result or mrCancel, and hands other findings out
 * through locals captured by reference. A refused save leaves the form's result at mrNone, so one
 * handler can correct a field and press OK again.
 */
#include "frame/msg_as_hint.h"
#include "frame/shared_dialogs.h"
#include "frame/text_keep.h"
#include "masterdata/customer_dialog.h"
#include "masterdata/decimal_edit.h"
#include "masterdata_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Types the text key by key, as a keyboard or an input method does; QTest's
// own key clicks know only Latin-1 letters.
void typeText(QWidget* field, const QString& text)
{
    // Each QChar goes out as its own press and release, with the character carried in the event
    // text because the key code is unknown. A character that needs two QChars would arrive as two
    // halves, so keep to text like ß or 東, which take one each.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

using test::d;
using test::MasterData;

// Covers the whole add path: filtering while typing, a refused save, then a good one whose stored
// values differ from the typed ones.
TEST(CustomerDialog, AddsWithTypingFiltersAndHints)
{
    MasterData k;
    k.addCustomer("JONES", "Jones");
    int firstTry = -1;
    k.onDialog<TEditCustomerForm>([&](TEditCustomerForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Add a new customer"));
        EXPECT_FALSE(f.liABN()->isHidden()); // an Australian company
        EXPECT_TRUE(f.lcOpenBal()->isHidden());
        // The space and the asterisk are dropped and the letters raised, so "ab c*d" becomes
        // "ABCD". Real key clicks are sent so that the text passes through the field's key
        // handling.
        QTest::keyClicks(f.eCode(), QStringLiteral("ab c*d"));
        EXPECT_EQ(f.eCode()->text(), QStringLiteral("ABCD"));
        EXPECT_EQ(f.msgHint()->text(), CustomerCodeHint());
        QTest::keyClicks(f.eEmail_Address(), QStringLiteral("jo smith@example.com"));
        EXPECT_EQ(f.eEmail_Address()->text(), QStringLiteral("josmith@example.com"));
        EXPECT_EQ(f.msgHint()->text(), QStringLiteral("You can not use the character space in an email address."));

        f.okButton()->click();
        // Read before the second click, which gives the form a new result. It is compared with
        // mrNone after the form has closed.
        firstTry = f.result();
        EXPECT_EQ(f.msgHint()->text(), QStringLiteral("Please enter a customer Name."));
        f.editor("eName")->setText(QStringLiteral("  Alpha Bravo  "));
        f.editor("eWebsite_Address")->setText(QStringLiteral("http://alpha.example.com"));
        f.editor("eAddress_I1")->setText(QStringLiteral("1 High St"));
        f.okButton()->click();
        return f.result();
    });
    const qint32 lrn = AddCustomer(k.system, &k.window);
    EXPECT_EQ(firstTry, mrNone);
    ASSERT_GT(lrn, 0);
    const TCustomer* added = k.system.Customers().FindByLRN(lrn);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Rec.Code.text(), QStringLiteral("ABCD"));
    EXPECT_EQ(added->Rec.Name.text(), QStringLiteral("Alpha Bravo"));
    EXPECT_EQ(added->Rec.Email_Address.text(), QStringLiteral("josmith@example.com"));
    EXPECT_EQ(added->Rec.Web_Site_Address.text(), QStringLiteral("alpha.example.com"));
    EXPECT_EQ(added->Rec.Address_Street1.text(), QStringLiteral("1 High St"));
    // No opening balance was entered and its group was hidden, so the date stays at zero.
    EXPECT_EQ(added->Rec.Opening_Balance_Date, 0);
}

// After a cancel AddCustomer returns -1, where a successful add returns a positive LRN, and the
// typed code and name create no record.
TEST(CustomerDialog, CancelLeavesEverythingAsItWas)
{
    MasterData k;
    k.onDialog<TEditCustomerForm>([](TEditCustomerForm& f) {
        f.eCode()->setText(QStringLiteral("NEW"));
        f.editor("eName")->setText(QStringLiteral("New"));
        return int(mrCancel);
    });
    EXPECT_EQ(AddCustomer(k.system, &k.window), -1);
    EXPECT_EQ(k.system.Customers().Count(), 0);
}

// A new code moves the customer within the sorted list: BRAVO, second of four, becomes ZULU and
// goes last. The record keeps its address and its LRN, so pointers and references to it still
// hold, and the old code finds nothing.
TEST(CustomerDialog, ChangedCodeKeepsTheListSorted)
{
    MasterData k;
    for (const char* code : {"ALPHA", "BRAVO", "CHARLIE", "DELTA"})
        k.addCustomer(code, code);
    TCustomer* bravo = k.system.Customers().FindByCode(QStringLiteral("BRAVO"));
    const qint32 lrn = bravo->Rec.LRN;
    k.onDialog<TEditCustomerForm>([](TEditCustomerForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Change customer details"));
        f.eCode()->setText(QStringLiteral("ZULU"));
        f.okButton()->click();
        return f.result();
    });
    ASSERT_TRUE(EditCustomer(k.system, *bravo, &k.window));
    QStringList order;
    for (const TCustomer* c : k.system.Customers())
        order << c->Rec.Code.text();
    EXPECT_EQ(order, (QStringList{"ALPHA", "CHARLIE", "DELTA", "ZULU"}));
    EXPECT_EQ(k.system.Customers().FindByCode(QStringLiteral("ZULU")), bravo);
    EXPECT_EQ(bravo->Rec.LRN, lrn);
    EXPECT_FALSE(k.system.Customers().FindByCode(QStringLiteral("BRAVO")));

    // Its own code unchanged is never "already used".
    k.onDialog<TEditCustomerForm>([](TEditCustomerForm& f) {
        f.editor("eSalutation")->setText(QStringLiteral("Dear Sir"));
        f.okButton()->click();
        return f.result();
    });
    ASSERT_TRUE(EditCustomer(k.system, *bravo, &k.window));
    EXPECT_EQ(bravo->Rec.Salutation.text(), QStringLiteral("Dear Sir"));
}

// The date of 30/06/1999 lies before 01/01/2000, the earliest one the form accepts as new input.
// Saving another field must still work and must leave the old date and amount alone.
TEST(CustomerDialog, HiddenOpeningBalanceNeverBlocksASave)
{
    MasterData k;
    // An imported balance dated before the program's first date.
    TCustomer* old = k.addCustomer("OLD", "Old customer");
    old->Rec.Opening_Balance_Date = d(30, 6, 1999);
    old->Rec.Opening_Balance = 1500;
    TCustomer* plain = k.addCustomer("PLAIN", "Plain");

    k.onDialog<TEditCustomerForm>([](TEditCustomerForm& f) {
        EXPECT_FALSE(f.lcOpenBal()->isHidden()); // it has a balance: shown even with the setting off
        EXPECT_TRUE(f.cbOpenBal()->isChecked());
        // Only the total is set above, so the whole 1500 is expected in the last period.
        EXPECT_EQ(f.period(3)->value(), 1500);
        f.editor("eTelephone_No")->setText(QStringLiteral("02 9999 0000"));
        f.okButton()->click();
        return f.result();
    });
    ASSERT_TRUE(EditCustomer(k.system, *old, &k.window));
    EXPECT_EQ(old->Rec.Telephone_No.text(), QStringLiteral("02 9999 0000"));
    EXPECT_EQ(old->Rec.Opening_Balance, 1500);
    EXPECT_EQ(old->Rec.Opening_Balance_Date, d(30, 6, 1999));

    // The second customer has no balance, so the group is hidden and must not hold up a plain OK.
    k.onDialog<TEditCustomerForm>([](TEditCustomerForm& f) {
        EXPECT_TRUE(f.lcOpenBal()->isHidden());
        f.okButton()->click();
        return f.result();
    });
    EXPECT_TRUE(EditCustomer(k.system, *plain, &k.window));
}

// Walks one form through two refused dates and a question about an existing statement, before the
// save succeeds.
TEST(CustomerDialog, OpeningBalanceChecksWhenShownAndChanged)
{
    MasterData k;
    k.settings.ShowOpeningBalances = true;
    TCustomer* smith = k.addCustomer("SMITH", "Smith");
    auto statement = New_Ledger_Rec();
    statement->Customer = smith->Rec.LRN;
    statement->Date = d(29, 2, 2024);
    statement->Document_Type = ldStatement;
    // The ledger takes ownership here, so statement is empty afterwards and the entry is reached
    // through At(0) at the end.
    k.system.Ledger().Add(std::move(statement));

    QStringList captions;
    k.onDialog<TEditCustomerForm>([&](TEditCustomerForm& f) {
        EXPECT_FALSE(f.lcOpenBal()->isHidden());
        EXPECT_FALSE(f.EBalDate()->isEnabled());
        f.cbOpenBal()->click();
        EXPECT_TRUE(f.EBalDate()->isEnabled());
        EXPECT_EQ(f.EBalDate()->text(), QStringLiteral("15/03/2024")); // the session date
        captions = f.PeriodCaptions();
        f.period(0)->setText(QStringLiteral("100"));
        f.period(3)->setText(QStringLiteral("23.45"));
        // Amounts are held in hundredths: 100 gives 10000, 23.45 gives 2345, and the total is
        // 12345. The first period is later found in Opening_Minus_1_Balance as 10000.
        EXPECT_EQ(f.EOpenBal()->value(), 12345);
        f.EBalDate()->setText(QStringLiteral("31/12/1999"));
        f.okButton()->click();
        EXPECT_EQ(f.msgHint()->text(), QStringLiteral("The minimum date allowed is 01/01/2000"));
        f.EBalDate()->setText(QStringLiteral("not a date"));
        f.okButton()->click();
        EXPECT_EQ(f.msgHint()->text(), QStringLiteral("Please enter a valid opening balance date"));
        // This date is valid but earlier than the statement of 29/02/2024, so each OK now asks a
        // question.
        f.EBalDate()->setText(QStringLiteral("01/02/2024"));
        f.okButton()->click();
        EXPECT_EQ(f.result(), mrNone); // No to the statement question
        // hasFocus needs an active window, which a test run may not have; focusWidget names the
        // form's focused child even without one.
        EXPECT_TRUE(f.EBalDate()->hasFocus() || f.focusWidget() == f.EBalDate());
        f.okButton()->click();
        return f.result();
    });
    // Queued before the form opens, because the questions come up inside EditCustomer. They are
    // used in order: No keeps the form open, Yes lets the second attempt save.
    k.answers.pushAnswer(mrNo);
    k.answers.pushAnswer(mrYes);
    ASSERT_TRUE(EditCustomer(k.system, *smith, &k.window));
    EXPECT_EQ(captions, (QStringList{"1-30 Days", "31-60 Days", "61-90 Days", "91+ Days"}));
    // Two messages for four OK clicks: the two bad dates gave only hints.
    ASSERT_EQ(k.answers.messages.size(), 2);
    EXPECT_EQ(k.answers.messages[0].caption, QStringLiteral("Opening Balance Date"));
    EXPECT_EQ(smith->Rec.Opening_Balance_Date, d(1, 2, 2024));
    EXPECT_EQ(smith->Rec.Opening_Balance, 12345);
    EXPECT_EQ(smith->Rec.Opening_Minus_1_Balance, 10000);
    // The statement that the new balance falls into is no longer valid.
    EXPECT_TRUE(k.system.Ledger().At(0)->Invalid);
}

// Hiding the field does not switch off its check: the imported number still stops the save with a
// hint. The handler then cancels, so EditCustomer returns false.
TEST(CustomerDialog, UkCompanyHidesTheAbnButStillChecksIt)
{
    MasterData k(CountryUnitedKingdom, "Thames Joinery Ltd");
    TCustomer* imported = k.addCustomer("IMPORT", "Imported");
    imported->Rec.ABN_Number.setText(QStringLiteral("12345678901"));
    QString hint;
    k.onDialog<TEditCustomerForm>([&](TEditCustomerForm& f) {
        EXPECT_TRUE(f.liABN()->isHidden());
        f.okButton()->click();
        hint = f.msgHint()->text();
        return int(mrCancel);
    });
    EXPECT_FALSE(EditCustomer(k.system, *imported, &k.window));
    EXPECT_EQ(hint, QStringLiteral("Invalid ABN Number"));
}

// A street typed with characters the company file cannot hold is named at
// once, and Save stores nothing until the text can be kept as it is.
TEST(CustomerDialog, TextTheCompanyFileCannotKeepIsNamedAndNeverSavedChanged)
{
    MasterData k;
    TCustomer* jones = k.addCustomer("JONES", "Jones");
    jones->Rec.Address_Street1.setText(QStringLiteral("1 High St"));
    QString typedHint;
    QString saveHint;
    int firstTry = -1;
    k.onDialog<TEditCustomerForm>([&](TEditCustomerForm& f) {
        f.show();
        QLineEdit* street = f.editor("eAddress_I1");
        street->clear();
        typeText(street, QStringLiteral("Straße 東京"));
        // The hint shown while typing is looked up among the application's children, apart from
        // the form's msgHint. Its text is copied now, before further typing can change it.
        for (TMsgAsHint* hint : qApp->findChildren<TMsgAsHint*>())
            if (hint->isShowing())
                typedHint = hint->text();
        typeText(street, QStringLiteral(" 5"));
        f.okButton()->click();
        firstTry = f.result();
        saveHint = f.msgHint()->text();
        // ß can be kept and the two Japanese characters cannot, so removing only those lets the
        // save through.
        street->setText(QStringLiteral("Straße 5"));
        f.okButton()->click();
        return f.result();
    });
    EXPECT_TRUE(EditCustomer(k.system, *jones, &k.window));
    // The expected text lists the characters in the order typed and comes from the same function
    // as the hint, so a change of wording does not break the test.
    const QString named = UnkeptCharactersText({QStringLiteral("東"), QStringLiteral("京")});
    EXPECT_EQ(typedHint, named);
    EXPECT_EQ(firstTry, mrNone);
    EXPECT_EQ(saveHint, named);
    EXPECT_EQ(jones->Rec.Address_Street1.text(), QStringLiteral("Straße 5"));
}

// Tab runs down the mailing column, then down the street column.
TEST(CustomerDialog, TabRunsDownEachAddressColumn)
{
    MasterData k;
    QStringList visited;
    k.onDialog<TEditCustomerForm>([&](TEditCustomerForm& f) {
        f.show();
        // Qt gives a widget keyboard focus only inside the active window, so this comes before
        // setFocus.
        QApplication::setActiveWindow(&f);
        f.editor("eAddress_L1")->setFocus();
        for (int i = 0; i < 8; ++i) {
            QWidget* at = f.focusWidget();
            if (!at)
                break;
            // The name is noted before Tab is pressed, so the starting field is the first of the
            // eight. If focus is lost the loop ends early and the shorter list fails the
            // comparison.
            visited << at->objectName();
            QTest::keyClick(at, Qt::Key_Tab);
        }
        return int(mrCancel);
    });
    EXPECT_EQ(AddCustomer(k.system, &k.window), -1);
    // The last two eAddress_L fields come after the three eAddress_I fields, not straight after
    // eAddress_L3.
    EXPECT_EQ(visited, (QStringList{"eAddress_L1", "eAddress_L2", "eAddress_L3", "eAddress_I1", "eAddress_I2",
                                    "eAddress_I3", "eAddress_L4", "eAddress_L5"}));
}

// No handler is set because no form may open: the call must stop with an assertion first, which
// the empty dialogs list confirms.
TEST(CustomerDialog, CashSaleCustomerIsNeverEditedHere)
{
    MasterData k;
    TCustomer* cash = k.addCustomer("CASHSALE", "Cash sales");
    EXPECT_EQ(test::messageOf([&] { (void)EditCustomer(k.system, *cash, &k.window); }), QStringLiteral("Assertion failure"));
    EXPECT_TRUE(k.answers.dialogs.isEmpty());
}

} // namespace
} // namespace qm
