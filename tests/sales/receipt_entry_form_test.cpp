/*
 * Drives the receipt entry screen with real mouse clicks and key presses against a small test
 * company, then checks what the screen shows and what gets posted. The tests build a fixture, add
 * documents to the company, open the screen, enter a customer and work the grids and fields.
 * Dialog answers are queued before the click that raises the question, because the save runs
 * through the question before the click returns. Stored amounts are whole cents, so 10000 appears
 * as $100.00. Navigation messages are read from the fixture's window after pending events have
 * run.
 */
#include "frame/master_data_entry.h"
#include "frame/msg_as_hint.h"
#include "sales/sales_output_hooks.h"
#include "sales/sales_screen_fixture.h"
#include "store/receipt_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::d;
using test::settleEvents;
using IC = TReceiptEntryForm::InvoiceColumn;
using CC = TReceiptEntryForm::CreditColumn;

// Clicks the check box drawn in a grid cell, where the user would.
void clickTick(QTableWidget* grid, QTableWidgetItem* item)
{
    // The style decides where a check box sits inside a cell, so its rectangle is asked for
    // instead of assumed. HasCheckIndicator must be set, or the style has no reason to reserve
    // room for a box. The item rectangle is in viewport coordinates, which is why the click goes
    // to the viewport and not to the grid.
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.rect = grid->visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = item->checkState();
    option.font = grid->font();
    const QRect box = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
}

// Types an amount into a cell of Amount Paid and confirms it.
void typeAmount(QTableWidget* grid, int row, const QString& text)
{
    // The cell must be current and in edit mode before keys are sent, because the line edit exists
    // only while editing and is created as a child of the viewport.
    grid->setCurrentCell(row, TReceiptEntryForm::icAmountPaid);
    grid->editItem(grid->item(row, TReceiptEntryForm::icAmountPaid));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    // ASSERT leaves only this helper, not the calling test, so a missing editor is recorded as a
    // failure and the test carries on with the old amount.
    ASSERT_NE(editor, nullptr);
    // Selecting everything makes the typed text replace the old amount instead of being added to
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    settleEvents(); // the grid takes the typed value after the key
}

// Replaces the text of an amount field key by key and confirms it with Return, so the screen's own
// handling of typed input runs. Return matters: it makes the screen take the amount and reformat
// it, for example 169 for a balance of $20.00 over invoices of $149.00.
void typeReceived(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Follows one receipt from an empty screen to the posted record, covering both ways of ticking a
// row, the discount, the equals button and money left over.
TEST(ReceiptEntryForm, TicksInvoicesUsesEqualsAnswersAndPosts)
{
    test::ReceiptScreen f;
    Invoice_Header_Rec* a = f.co.invoice(f.co.acme, d(5, 2, 2024), 10000);
    // The two percent terms make 1.00 of the 50.00 a discount, so this row offers $49.00, while
    // the first invoice has no discount and its discounted cell stays blank.
    Invoice_Header_Rec* b = f.co.invoice(f.co.acme, d(9, 2, 2024), 5000, f.co.twoPercent);
    f.open();
    EXPECT_EQ(f.screen->title(), QStringLiteral("Harbour Traders - Receipt"));
    // Every customer but the cash-sale one can be chosen.
    QStringList codes;
    for (int i = 0; i < f.screen->cbCustomers()->count(); ++i)
        codes << f.screen->cbCustomers()->itemText(i);
    EXPECT_EQ(codes, (QStringList{QStringLiteral("ACME"), QStringLiteral("BETA")}));
    f.enterFor(f.co.acme);
    EXPECT_EQ(f.screen->cbCustomers()->currentText(), QStringLiteral("ACME"));
    EXPECT_EQ(f.screen->liName()->text(), QStringLiteral("Acme Hardware"));
    ASSERT_EQ(f.screen->gdInvoices()->rowCount(), 2);
    EXPECT_EQ(f.invoiceCell(0, IC::icNumber)->text(), QStringLiteral("1"));
    EXPECT_EQ(f.invoiceCell(0, IC::icTotal)->text(), QStringLiteral("$100.00"));
    EXPECT_EQ(f.invoiceCell(1, IC::icDiscounted)->text(), QStringLiteral("$49.00"));
    EXPECT_EQ(f.invoiceCell(0, IC::icDiscounted)->text(), QString());
    EXPECT_FALSE(f.screen->lcCreditGrid()->isVisible());

    // Fully paid by the mouse and by the keyboard.
    clickTick(f.screen->gdInvoices(), f.invoiceCell(0, IC::icFullyPaid));
    EXPECT_EQ(f.invoiceCell(0, IC::icFullyPaid)->checkState(), Qt::Checked);
    EXPECT_EQ(f.invoiceCell(0, IC::icAmountPaid)->text(), QStringLiteral("100.00"));
    f.screen->gdInvoices()->setFocus();
    f.screen->gdInvoices()->setCurrentCell(1, IC::icFullyPaid);
    // Space acts on the current cell, so focus and cell are set first. Ticking Fully Paid also
    // ticks Apply Discount here, which splits the 50.00 into 1.00 of discount and 49.00 paid.
    QTest::keyClick(f.screen->gdInvoices(), Qt::Key_Space);
    EXPECT_EQ(f.invoiceCell(1, IC::icApplyDiscount)->checkState(), Qt::Checked);
    EXPECT_EQ(f.invoiceCell(1, IC::icDiscountApplied)->text(), QStringLiteral("1.00"));
    EXPECT_EQ(f.invoiceCell(1, IC::icAmountPaid)->text(), QStringLiteral("49.00"));
    // Paid on the session date, the discount's last date (16 February) has passed.
    EXPECT_EQ(f.invoiceCell(1, IC::icDiscountApplied)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(f.invoiceCell(1, IC::icDiscountApplied)->toolTip(), QStringLiteral("Expiry date 16/02/2024"));
    EXPECT_EQ(f.screen->cxInvoiceTotal()->text(), QStringLiteral("$149.00"));
    // Balance is what came in less what the invoices take. Nothing has been received yet, so 0.00
    // less 149.00 shows as a negative amount.
    EXPECT_EQ(f.screen->cxBalance()->text(), QStringLiteral("-$149.00"));

    // Equals copies the amount still needed into Received, which brings the balance to zero.
    QTest::mouseClick(f.screen->btnEquals(), Qt::LeftButton);
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("149.00"));
    EXPECT_EQ(f.screen->cxBalance()->text(), QStringLiteral("$0.00"));

    // 20.00 more than the invoices take: the question, and unallocated money.
    typeReceived(f.screen->eAmountReceived(), QStringLiteral("169"));
    EXPECT_EQ(f.screen->cxBalance()->text(), QStringLiteral("$20.00"));
    f.answers.pushAnswer(mrYes);
    QTest::mouseClick(f.screen->btnSave(), Qt::LeftButton);
    ASSERT_EQ(f.answers.messages.size(), 1);
    EXPECT_EQ(f.answers.messages[0].caption, QStringLiteral("Unallocated Payment"));

    ASSERT_EQ(f.co.sys.Receipts().Count(), 1);
    const Receipt_Header_Rec* r = f.co.sys.Receipts().Receipt_Header_At(0);
    // The posted figures must add up: 16900 received less 10000 and 4900 paid leaves 2000
    // unallocated. The second invoice still reaches zero because its 4900 payment and 100 discount
    // together cover 5000.
    EXPECT_EQ(r->Total_Amount_Received, 16900);
    EXPECT_EQ(r->Total_Discount_Applied, 100);
    EXPECT_EQ(r->Unallocated_Balance, 2000);
    EXPECT_EQ(a->Balance, 0);
    EXPECT_EQ(b->Balance, 0);
    EXPECT_EQ(f.co.problems(), QString());
    // The entry is cleared for the next receipt.
    EXPECT_EQ(f.screen->cbCustomers()->currentText(), QString());
    EXPECT_EQ(f.screen->gdInvoices()->rowCount(), 0);
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("0.00"));
    EXPECT_EQ(f.screen->eRefce()->text(), QStringLiteral("2"));
    // The window's messages arrive through the event queue, so the list is read only after it has
    // been emptied.
    settleEvents();
    EXPECT_TRUE(f.window.posted.contains(WM_SAVE_DATA));
    EXPECT_FALSE(f.window.posted.contains(WM_SHOW_CUSTOMERS)); // "Save && Add New" stays
}

// The tick follows the amount as well as the other way round: 40 of 100.00 leaves Fully Paid
// clear, and the full 100 sets it.
TEST(ReceiptEntryForm, TypedAmountPaidSetsTheTicks)
{
    test::ReceiptScreen f;
    f.co.invoice(f.co.acme, d(5, 2, 2024), 10000);
    f.open();
    f.enterFor(f.co.acme);
    typeAmount(f.screen->gdInvoices(), 0, QStringLiteral("40"));
    EXPECT_EQ(f.invoiceCell(0, IC::icFullyPaid)->checkState(), Qt::Unchecked);
    EXPECT_EQ(f.screen->cxInvoiceTotal()->text(), QStringLiteral("$40.00"));
    typeAmount(f.screen->gdInvoices(), 0, QStringLiteral("100"));
    EXPECT_EQ(f.invoiceCell(0, IC::icFullyPaid)->checkState(), Qt::Checked);
    // Ctrl+Delete takes the payment off the row again.
    f.screen->gdInvoices()->setFocus();
    // The key goes to the grid and needs focus there. Both the row's amount and the running total
    // must drop to zero, or the balance would still count the removed payment.
    QTest::keyClick(f.screen->gdInvoices(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(f.invoiceCell(0, IC::icAmountPaid)->text(), QStringLiteral("0.00"));
    EXPECT_EQ(f.screen->cxInvoiceTotal()->text(), QStringLiteral("$0.00"));
}

// Uses a credit note larger than the invoice, so money is left over without anything having been
// received. The 80.00 credit less the 50.00 invoice leaves 30.00, which can be refunded or kept on
// the account.
TEST(ReceiptEntryForm, CreditNotesAndTheRefundQuestion)
{
    test::ReceiptScreen f;
    f.co.invoice(f.co.acme, d(5, 2, 2024), 5000);
    f.co.creditNote(f.co.acme, d(6, 2, 2024), 8000);
    f.open();
    f.enterFor(f.co.acme);
    ASSERT_EQ(f.screen->gdCredits()->rowCount(), 1);
    // isHidden looks only at the widget's own hidden state, so the check holds even if a parent is
    // not on screen.
    EXPECT_FALSE(f.screen->lcCreditGrid()->isHidden());
    clickTick(f.screen->gdInvoices(), f.invoiceCell(0, IC::icFullyPaid));
    clickTick(f.screen->gdCredits(), f.creditCell(0, CC::ccUseCredit));
    EXPECT_EQ(f.screen->cxCreditNotesUsed()->text(), QStringLiteral("$80.00"));
    EXPECT_EQ(f.screen->cxBalance()->text(), QStringLiteral("$30.00"));

    // Cancel posts nothing and leaves the entry as it was.
    f.answers.pushAnswer(mrCancel);
    QTest::mouseClick(f.screen->btnSave(), Qt::LeftButton);
    EXPECT_EQ(f.answers.messages.last().text,
              QStringLiteral("Are you refunding $30.00 to the customer, or do you want to create an unallocated "
                             "payment of $30.00 against the customer's account?"));
    EXPECT_EQ(f.co.sys.Receipts().Count(), 0);
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("0.00"));
    EXPECT_EQ(f.screen->cxBalance()->text(), QStringLiteral("$30.00"));

    // Yes means a refund in this question, whereas in the test with 20.00 too much received it
    // accepts the unallocated payment. The meaning of an answer depends on which question is
    // raised.
    f.answers.pushAnswer(mrYes); // "&Refund"
    QTest::mouseClick(f.screen->btnSaveExit(), Qt::LeftButton);
    ASSERT_EQ(f.co.sys.Receipts().Count(), 1);
    // A refund is stored as a negative receipt: nothing came in and 30.00 goes out, giving -3000.
    EXPECT_EQ(f.co.sys.Receipts().Receipt_Header_At(0)->Total_Amount_Received, -3000);
    EXPECT_EQ(f.co.problems(), QString());
    settleEvents();
    // "&Save" goes back where the receipt came from.
    EXPECT_TRUE(f.window.posted.contains(WM_SHOW_CUSTOMERS));
}

// An underpayment is turned down by a hint on the screen, not by a dialog. With 60.00 received
// against 100.00 of invoices, nothing is posted and the notes, amount and tick must stay so the
// user can correct the entry.
TEST(ReceiptEntryForm, FailedCheckShowsAHintAndKeepsTheEntry)
{
    test::ReceiptScreen f;
    f.co.invoice(f.co.acme, d(5, 2, 2024), 10000);
    f.open();
    f.enterFor(f.co.acme);
    f.screen->meNotes()->setPlainText(QStringLiteral("Left at reception"));
    clickTick(f.screen->gdInvoices(), f.invoiceCell(0, IC::icFullyPaid));
    typeReceived(f.screen->eAmountReceived(), QStringLiteral("60"));
    QTest::mouseClick(f.screen->btnSave(), Qt::LeftButton);
    EXPECT_TRUE(f.screen->FAlert()->isShowing());
    EXPECT_EQ(f.screen->FAlert()->text(),
              QStringLiteral("This payment cannot be applied as it is less than the invoice amount(s)."));
    EXPECT_EQ(f.co.sys.Receipts().Count(), 0);
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("60.00"));
    EXPECT_EQ(f.screen->meNotes()->toPlainText(), QStringLiteral("Left at reception"));
    EXPECT_EQ(f.invoiceCell(0, IC::icFullyPaid)->checkState(), Qt::Checked);
    EXPECT_TRUE(f.answers.messages.isEmpty());
}

TEST(ReceiptEntryForm, ThirteenCharactersInReceivedAreRefused)
{
    test::ReceiptScreen f;
    f.open();
    // Ten digits, the point and two decimals make thirteen characters. The refused text must not
    // linger in the field or in the allocation behind it, so both are checked for zero.
    typeReceived(f.screen->eAmountReceived(), QStringLiteral("1234567890.12"));
    EXPECT_TRUE(f.screen->FAlert()->text().startsWith(QStringLiteral("You cannot receipt more than ")));
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("0.00"));
    EXPECT_EQ(f.screen->Allocation().Received(), 0);
}

// A receipt dated 20 February falls before the customer's statement of 29 February, so saving has
// to ask first. Asking alone must change nothing; the statement is marked invalid only once the
// answer is Yes and the receipt is posted.
TEST(ReceiptEntryForm, StatementQuestionOnlyAsks)
{
    test::ReceiptScreen f;
    f.co.invoice(f.co.acme, d(5, 2, 2024), 10000);
    Ledger_Rec* statement = f.co.statement(f.co.acme, d(29, 2, 2024));
    f.open();
    f.enterFor(f.co.acme);
    f.screen->eDate()->setText(QStringLiteral("20/02/2024"));
    clickTick(f.screen->gdInvoices(), f.invoiceCell(0, IC::icFullyPaid));
    QTest::mouseClick(f.screen->btnEquals(), Qt::LeftButton);

    f.answers.pushAnswer(mrNo);
    QTest::mouseClick(f.screen->btnSave(), Qt::LeftButton);
    EXPECT_EQ(f.answers.messages.last().caption, QStringLiteral("Receipt Date"));
    EXPECT_FALSE(statement->Invalid);
    EXPECT_EQ(f.co.sys.Receipts().Count(), 0);

    // The second save uses the same entry without retyping, which works only if answering No left
    // the tick and the received amount in place.
    f.answers.pushAnswer(mrYes);
    QTest::mouseClick(f.screen->btnSave(), Qt::LeftButton);
    EXPECT_EQ(f.co.sys.Receipts().Count(), 1);
    EXPECT_TRUE(statement->Invalid);
}

// A broadcast about new invoices rebuilds the grid while the user is halfway through an entry.
// Ticks, the received amount and typed bank details have to survive this.
TEST(ReceiptEntryForm, ChangeBroadcastKeepsTheTicks)
{
    test::ReceiptScreen f;
    f.co.invoice(f.co.acme, d(5, 2, 2024), 10000);
    f.open();
    f.enterFor(f.co.acme);
    clickTick(f.screen->gdInvoices(), f.invoiceCell(0, IC::icFullyPaid));
    typeReceived(f.screen->eAmountReceived(), QStringLiteral("100"));
    f.screen->eBank()->setText(QStringLiteral("Typed bank"));

    // The fixture adds the invoice to the company, and the screen is told by the broadcast that
    // follows. Its row must come in unticked, so the total stays at $100.00 instead of growing to
    // $125.00.
    Invoice_Header_Rec* added = f.co.invoice(f.co.acme, d(10, 2, 2024), 2500);
    f.co.sys.BroadcastMessage(WM_INVOICES_CHANGED, ckAdded, added);
    ASSERT_EQ(f.screen->gdInvoices()->rowCount(), 2);
    EXPECT_EQ(f.invoiceCell(0, IC::icFullyPaid)->checkState(), Qt::Checked);
    EXPECT_EQ(f.invoiceCell(1, IC::icFullyPaid)->checkState(), Qt::Unchecked);
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("100.00"));
    EXPECT_EQ(f.screen->eBank()->text(), QStringLiteral("Typed bank"));
    EXPECT_EQ(f.screen->cxInvoiceTotal()->text(), QStringLiteral("$100.00"));

    // A new credit note of another customer never appears.
    Credit_Note_Header_Rec* other = f.co.creditNote(f.co.beta, d(10, 2, 2024), 700);
    f.co.sys.BroadcastMessage(WM_CREDIT_NOTES_CHANGED, ckAdded, other);
    EXPECT_EQ(f.screen->gdCredits()->rowCount(), 0);
}

// Every post elsewhere changes a customer: a hidden screen leaves its
// customer list until it is shown, and then follows the entry's customer.
TEST(ReceiptEntryForm, AHiddenScreenCatchesUpWithTheCustomersWhenShown)
{
    test::ReceiptScreen f;
    f.co.invoice(f.co.acme, d(5, 2, 2024), 10000);
    f.open();
    f.enterFor(f.co.acme);
    typeReceived(f.screen->eAmountReceived(), QStringLiteral("100"));
    // Counted before hiding, so the later checks compare against the list as the screen last
    // loaded it.
    const int rows = f.common.mtCustomers()->rowCount();

    f.screen->hide();
    TCustomer& acme = f.co.customer(f.co.acme);
    acme.Rec.Name.setText(QStringLiteral("Acme Renamed"));
    f.co.sys.BroadcastMessage(WM_CUSTOMERS_CHANGED, ckChanged, &acme);
    auto added = std::make_unique<TCustomer>();
    added->Rec.Code.setText(QStringLiteral("ZED"));
    // The plain pointer is taken before the move, because added is empty once the company's list
    // owns the customer, and the broadcast still needs the address.
    TCustomer* zed = added.get();
    f.co.sys.Customers().Add(std::move(added));
    f.co.sys.BroadcastMessage(WM_CUSTOMERS_CHANGED, ckAdded, zed);
    EXPECT_EQ(f.common.mtCustomers()->rowCount(), rows);

    f.screen->show();
    QCoreApplication::processEvents();
    // One row more, for ZED only: the renamed customer is updated in its existing row. The entry's
    // 100.00 must not be lost by the catching up.
    EXPECT_EQ(f.common.mtCustomers()->rowCount(), rows + 1);
    EXPECT_EQ(f.screen->liName()->text(), QStringLiteral("Acme Renamed"));
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("100.00"));
}

TEST(ReceiptEntryForm, PostingAnnouncesEveryTouchedDocument)
{
    // A minimal screen that joins the company's broadcasts and writes each one down as message in
    // hex, kind, and 1 or 0 for whether data came with it.
    struct Listener : ChildScreen
    {
        QStringList heard;
        QString screenClassName() const override { return QStringLiteral("TListener"); }
        bool hasUnsavedData() const override { return false; }
        void receiveBroadcast(quint32 message, quint8 kind, void* data) override
        {
            heard << QStringLiteral("%1:%2:%3").arg(message, 0, 16).arg(kind).arg(data != nullptr);
        }
    };
    test::ReceiptScreen f;
    f.co.invoice(f.co.acme, d(5, 2, 2024), 10000);
    f.co.invoice(f.co.acme, d(6, 2, 2024), 2000);
    f.co.creditNote(f.co.acme, d(6, 2, 2024), 500);
    f.open();
    Listener listener;
    // Registered after the screen has opened so that it hears only what follows. It is a local
    // object, so it must be removed again before it goes out of scope, or the company would keep a
    // dangling pointer.
    f.co.sys.AddChildForm(&listener);
    f.enterFor(f.co.acme);
    // A click in the header of Fully Paid ticks the whole column: 100.00 and 20.00 give $120.00.
    // Five pixels past the section's left edge puts the click inside that section.
    QTest::mouseClick(f.screen->gdInvoices()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(f.screen->gdInvoices()->horizontalHeader()->sectionViewportPosition(IC::icFullyPaid) + 5,
                             5));
    EXPECT_EQ(f.screen->cxInvoiceTotal()->text(), QStringLiteral("$120.00"));
    clickTick(f.screen->gdCredits(), f.creditCell(0, CC::ccUseCredit));
    QTest::mouseClick(f.screen->btnEquals(), Qt::LeftButton);
    QTest::mouseClick(f.screen->btnSave(), Qt::LeftButton);
    f.co.sys.RemoveChildForm(&listener);
    // The comparison includes order and repeats, so moving or merging an announcement in the
    // posting code breaks it. The last entry ends in 0: receivers of that message must cope with a
    // null data pointer.
    EXPECT_EQ(listener.heard, (QStringList{QStringLiteral("8442:1:1"), QStringLiteral("8412:0:1"),
                                           QStringLiteral("8412:0:1"), QStringLiteral("8482:0:1"),
                                           QStringLiteral("8482:0:0")}));
}

// Entering the screen again while an entry is unsaved raises one question with three ways out:
// keep the entry, go back, or drop it and start with the new customer.
TEST(ReceiptEntryForm, SecondEnterAsksAboutTheEntryOnScreen)
{
    test::ReceiptScreen f;
    f.co.invoice(f.co.acme, d(5, 2, 2024), 10000);
    f.co.invoice(f.co.beta, d(5, 2, 2024), 3000);
    f.open();
    f.enterFor(f.co.acme);
    typeReceived(f.screen->eAmountReceived(), QStringLiteral("25"));

    f.answers.pushAnswer(mrYes); // "Continue"
    f.enterFor(f.co.beta, 0);
    ASSERT_EQ(f.answers.messages.size(), 1);
    // This refers into the recorded list, which grows with the next question, so it is read before
    // another one is raised.
    const MessageRequest& ask = f.answers.messages[0];
    EXPECT_EQ(ask.caption, QStringLiteral("Add Receipt"));
    EXPECT_EQ(ask.buttons.size(), 3);
    EXPECT_EQ(ask.escapeResult, mrCancel);
    EXPECT_EQ(f.screen->cbCustomers()->currentText(), QStringLiteral("ACME"));

    f.answers.pushAnswer(mrCancel);
    f.enterFor(f.co.beta, 0);
    settleEvents();
    // Cancel sends the user back where the second request came from, yet the entry for ACME stays
    // on the screen.
    EXPECT_EQ(f.window.posted.last(), int(WM_LIST_RECEIPTS));
    EXPECT_EQ(f.screen->cbCustomers()->currentText(), QStringLiteral("ACME"));

    f.answers.pushAnswer(mrNo); // "Delete it and add a new receipt"
    // The second argument of enterFor sets where the screen returns to. In these tests 0 leads to
    // WM_LIST_RECEIPTS, 1 to WM_SHOW_CUSTOMERS, 2 to WM_ENTER_INVOICE and 3 to WM_LIST_INVOICES.
    f.enterFor(f.co.beta, 1);
    EXPECT_EQ(f.screen->cbCustomers()->currentText(), QStringLiteral("BETA"));
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("0.00"));
    EXPECT_EQ(f.screen->ReturnMessage(), int(WM_SHOW_CUSTOMERS));
}

TEST(ReceiptEntryForm, ReceiptNowFillsTheEntryAndAsksBeforeReplacingOne)
{
    test::ReceiptScreen f;
    f.co.invoice(f.co.acme, d(5, 2, 2024), 10000);
    Invoice_Header_Rec* target = f.co.invoice(f.co.acme, d(6, 2, 2024), 11000, f.co.twoPercent);
    f.open();

    // Receipt-now is a two-step request: the customer and invoice number are put in the one
    // request object the company holds, then a broadcast tells the screen. The fields must be set
    // before the broadcast, since the screen acts on it at once.
    auto receiptNow = [&](qint32 customer, qint32 number) {
        TReceiptNow& request = f.co.sys.ReceiptNow();
        request.SetCustomer(&f.co.customer(customer));
        request.SetReference(number);
        f.co.sys.BroadcastMessage(WM_RECEIPT_NOW, 2, &request);
    };
    receiptNow(f.co.acme, target->Reference_No);
    EXPECT_TRUE(f.screen->ReceiptNowPending());
    EXPECT_EQ(f.invoiceCell(1, IC::icFullyPaid)->checkState(), Qt::Checked);
    // The 110.00 invoice less its two percent, 2.20, leaves 107.80 to receive. The request fills
    // in the amount as well as the tick.
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("107.80"));
    // The enter message that follows only records where to go back to.
    f.enterFor(f.co.acme, 2);
    EXPECT_TRUE(f.answers.messages.isEmpty());
    EXPECT_EQ(f.screen->ReturnMessage(), int(WM_ENTER_INVOICE));
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("107.80"));

    // A second receipt-now while that entry is unsaved waits for the
    // question of its enter message: "Continue" keeps the entry on screen.
    Invoice_Header_Rec* third = f.co.invoice(f.co.acme, d(7, 2, 2024), 4000);
    f.screen->btnFinished()->click(); // the first entry is dropped and another one typed
    f.screen->SetCustomerCode(QStringLiteral("ACME"));
    typeReceived(f.screen->eAmountReceived(), QStringLiteral("12"));
    // The typed 12.00 counts as unsaved work, so this broadcast must not touch the entry; the
    // request is held until the enter message asks.
    receiptNow(f.co.acme, third->Reference_No);
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("12.00"));
    f.answers.pushAnswer(mrYes);
    f.enterFor(f.co.acme, 3);
    EXPECT_EQ(f.answers.messages.last().caption, QStringLiteral("Add Receipt"));
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("12.00"));
    // Continue also discards the waiting request, so it cannot fill a later entry by surprise.
    EXPECT_FALSE(f.screen->ReceiptNowPending());

    // "Delete it and add a new receipt" takes the request that waited.
    receiptNow(f.co.acme, third->Reference_No);
    f.answers.pushAnswer(mrNo);
    f.enterFor(f.co.acme, 3);
    EXPECT_TRUE(f.screen->ReceiptNowPending());
    EXPECT_EQ(f.invoiceCell(2, IC::icFullyPaid)->checkState(), Qt::Checked);
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("40.00"));
    EXPECT_EQ(f.screen->ReturnMessage(), int(WM_LIST_INVOICES));
}

// The cheque fields appear only for a payment method that needs them, here the one at index 4, and
// posting stores what was typed with the customer for next time.
TEST(ReceiptEntryForm, ChequeDetailsFollowThePaymentMethod)
{
    test::ReceiptScreen f;
    f.co.invoice(f.co.acme, d(5, 2, 2024), 10000);
    f.open();
    f.enterFor(f.co.acme);
    EXPECT_TRUE(f.screen->lgChequeItems()->isHidden());
    f.screen->ePaymentMethod()->setCurrentIndex(4);
    EXPECT_FALSE(f.screen->lgChequeItems()->isHidden());
    f.screen->eAccount()->setFocus();
    // Sent as keys because setText on a line edit bypasses a validator. The trailing letter is
    // refused, so 12-34a ends up as 12-34.
    QTest::keyClicks(f.screen->eAccount(), QStringLiteral("12-34a"));
    EXPECT_EQ(f.screen->eAccount()->text(), QStringLiteral("12-34"));
    f.screen->eBank()->setText(QStringLiteral("Westpac"));
    clickTick(f.screen->gdInvoices(), f.invoiceCell(0, IC::icFullyPaid));
    QTest::mouseClick(f.screen->btnEquals(), Qt::LeftButton);
    QTest::mouseClick(f.screen->btnSave(), Qt::LeftButton);
    ASSERT_EQ(f.co.sys.Receipts().Count(), 1);
    EXPECT_EQ(f.co.customer(f.co.acme).Rec.Bank_Name.text(), QStringLiteral("Westpac"));
    // The next receipt of the customer starts with them.
    f.enterFor(f.co.acme);
    EXPECT_EQ(f.screen->eAccount()->text(), QStringLiteral("12-34"));
}

// An imported opening balance is owed like an invoice: a row to pay, and
// "Use Unallocated" never shows a negative amount.
TEST(ReceiptEntryForm, AnOpeningBalanceIsARowToPay)
{
    test::ReceiptScreen f;
    Customer_Rec& beta = f.co.customer(f.co.beta).Rec;
    // The opening balance has no invoice record behind it, only these fields of the customer;
    // 150050 cents show as $1,500.50.
    beta.Opening_Balance_Date = d(1, 1, 2024);
    beta.Opening_Minus_1_Balance = 150050;
    beta.Opening_Balance = 150050;
    f.open();
    f.enterFor(f.co.beta);
    ASSERT_EQ(f.screen->gdInvoices()->rowCount(), 1);
    EXPECT_EQ(f.invoiceCell(0, IC::icDate)->text(), QStringLiteral("01/01/24"));
    EXPECT_EQ(f.invoiceCell(0, IC::icNumber)->text(), QStringLiteral("Op Bal"));
    EXPECT_EQ(f.invoiceCell(0, IC::icBalance)->text(), QStringLiteral("$1,500.50"));
    // Money owed must not be counted as credit, so the existing credits read zero and there is
    // nothing to choose from in the credits box.
    EXPECT_EQ(f.screen->cxExistingCredits()->text(), QStringLiteral("$0.00"));
    EXPECT_FALSE(f.screen->cbCredits()->isEnabled());

    clickTick(f.screen->gdInvoices(), f.invoiceCell(0, IC::icFullyPaid));
    QTest::mouseClick(f.screen->btnEquals(), Qt::LeftButton);
    EXPECT_EQ(f.screen->cxBalance()->text(), QStringLiteral("$0.00"));
    // Saves a picture of the window only when the environment variable names a folder; without it
    // the test leaves no file behind.
    const QString shots = qEnvironmentVariable("QM_SHOT_DIR");
    if (!shots.isEmpty()) f.window.grab().save(shots + QStringLiteral("/receipt_opening_balance.png"));
    QTest::mouseClick(f.screen->btnSave(), Qt::LeftButton); // no question: nothing is left over
    ASSERT_EQ(f.co.sys.Receipts().Count(), 1);
    // Paying the row must settle the opening balance itself as well as the customer's ledger, so
    // both are checked for zero.
    EXPECT_EQ(OpeningBalanceOwing(f.co.sys.Receipts(), f.co.customer(f.co.beta)), 0);
    EXPECT_EQ(f.co.ledgerBalance(f.co.beta), 0);
    EXPECT_EQ(f.co.problems(), QString());
}

TEST(ReceiptEntryForm, PrintReceiptOnlyWithAViewer)
{
    {
        // The blocks give each half its own screen: the first is opened with no viewer installed,
        // the second after the hook is set.
        test::ReceiptScreen f;
        f.open();
        EXPECT_TRUE(f.screen->cbPrintImmediately()->isHidden());
    }
    QStringList viewed;
    // The hook is shared by the whole program and captures a local list by reference. It has to be
    // cleared before this test ends, or a later receipt would write to a list that no longer
    // exists.
    GetSalesOutputHooks().viewReceipt = [&](QWidget*, Receipt_Header_Rec& r) {
        viewed << QString::number(r.Reference_No);
    };
    {
        test::ReceiptScreen f;
        f.co.invoice(f.co.acme, d(5, 2, 2024), 10000);
        f.open();
        EXPECT_FALSE(f.screen->cbPrintImmediately()->isHidden());
        f.enterFor(f.co.acme);
        f.screen->cbPrintImmediately()->setChecked(true);
        clickTick(f.screen->gdInvoices(), f.invoiceCell(0, IC::icFullyPaid));
        QTest::mouseClick(f.screen->btnEquals(), Qt::LeftButton);
        QTest::mouseClick(f.screen->btnSave(), Qt::LeftButton);
    }
    GetSalesOutputHooks().viewReceipt = nullptr;
    EXPECT_EQ(viewed, QStringList{QStringLiteral("1")});
}

// A code that matches no customer leaves nothing to pay: the rows go, the invoice grid is disabled
// and the name becomes a single space, not an empty string. Saving is still possible to press but
// stops at a hint.
TEST(ReceiptEntryForm, UnknownCustomerEmptiesTheGrids)
{
    test::ReceiptScreen f;
    f.co.invoice(f.co.acme, d(5, 2, 2024), 10000);
    f.open();
    f.enterFor(f.co.acme);
    ASSERT_EQ(f.screen->gdInvoices()->rowCount(), 1);
    f.screen->SetCustomerCode(QStringLiteral("NOBODY"));
    EXPECT_EQ(f.screen->gdInvoices()->rowCount(), 0);
    EXPECT_EQ(f.screen->liName()->text(), QStringLiteral(" "));
    EXPECT_FALSE(f.screen->gdInvoices()->isEnabled());
    QTest::mouseClick(f.screen->btnSave(), Qt::LeftButton);
    EXPECT_EQ(f.screen->FAlert()->text(), QStringLiteral("This customer code does not exist"));
}

TEST(ReceiptEntryForm, GridKeys)
{
    test::ReceiptScreen f;
    f.co.invoice(f.co.acme, d(5, 2, 2024), 11000, f.co.twoPercent);
    f.co.invoice(f.co.acme, d(6, 2, 2024), 3000);
    f.open();
    f.enterFor(f.co.acme);
    QTableWidget* grid = f.screen->gdInvoices();
    grid->setFocus();
    // The arrows keep the cursor in the columns the user edits.
    grid->setCurrentCell(0, IC::icNumber);
    // Right from Number skips the read-only columns in between and lands on Fully Paid. Down from
    // Date changes the row and moves to the same column.
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->currentColumn(), int(IC::icFullyPaid));
    grid->setCurrentCell(0, IC::icDate);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), int(IC::icFullyPaid));
    // Delete on Apply Discount gives the discount back as payment.
    clickTick(grid, f.invoiceCell(0, IC::icFullyPaid));
    grid->setCurrentCell(0, IC::icApplyDiscount);
    // Fully Paid had taken 2.20 off as discount. With the discount removed the payment rises from
    // 107.80 to 110.00, so the invoice is still paid in full.
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(f.invoiceCell(0, IC::icApplyDiscount)->checkState(), Qt::Unchecked);
    EXPECT_EQ(f.invoiceCell(0, IC::icAmountPaid)->text(), QStringLiteral("110.00"));
    // "=" in the grid tops Received up.
    QTest::keyClick(grid, Qt::Key_Equal);
    EXPECT_EQ(f.screen->eAmountReceived()->text(), QStringLiteral("110.00"));
}

TEST(ReceiptEntryForm, InsertInTheCustomerBoxAddsACustomer)
{
    // Stands in for the dialogs that create master data. Only AddCustomer does anything; the
    // others return the values for nothing added or chosen, such as -1, null or false.
    struct AddsOne : MasterDataEntry
    {
        test::ReceiptCompany* co = nullptr;
        qint32 AddCustomer(QWidget*) override { return co->addCustomer("NEWCO", "New Company"); }
        bool EditCustomer(QWidget*, TCustomer&) override { return false; }
        const Item_Rec* AddItem(QWidget*) override { return nullptr; }
        qint32 AddTaxCategory(QWidget*) override { return -1; }
        qint32 AddPaymentTerms(QWidget*) override { return -1; }
        bool SelectAccountCode(QWidget*, const QString&, QString&) override { return false; }
        bool AccountCodeExists(const QString&) const override { return false; }
    } entry;
    // The order of these locals matters: they are destroyed in reverse, so entry outlives both the
    // screen and the installation that refer to it.
    test::ReceiptScreen f;
    entry.co = &f.co;
    ServiceInstall<MasterDataEntry> use(entry);
    f.open();
    // The key goes to the combo box's line edit, where a user's typing would land. The new
    // customer must then be chosen as well as listed, which the code and name show.
    QTest::keyClick(f.screen->cbCustomers()->lineEdit(), Qt::Key_Insert);
    EXPECT_EQ(f.screen->cbCustomers()->currentText(), QStringLiteral("NEWCO"));
    EXPECT_EQ(f.screen->liName()->text(), QStringLiteral("New Company"));
}

TEST(ReceiptEntryForm, CompanyChangeDropsTheEntry)
{
    test::ReceiptScreen f;
    f.co.invoice(f.co.acme, d(5, 2, 2024), 10000);
    f.open();
    f.enterFor(f.co.acme);
    clickTick(f.screen->gdInvoices(), f.invoiceCell(0, IC::icFullyPaid));
    // The grid has to be empty as soon as the company is closing, before the next one is
    // announced, because its rows stand for invoices of the old company.
    f.co.sys.BroadcastMessage(WM_COMPANY_CLOSING, 0, nullptr);
    EXPECT_EQ(f.screen->gdInvoices()->rowCount(), 0);
    f.co.sys.Company().Company_Name.assign("Other Company");
    // The second broadcast resets the rest of the screen and takes the new name into the title.
    // Nothing may count as unsaved afterwards, or the user would be asked about an entry from a
    // company that is gone.
    f.co.sys.BroadcastMessage(WM_COMPANY_CHANGED, 0, nullptr);
    EXPECT_EQ(f.screen->cbCustomers()->currentText(), QString());
    EXPECT_EQ(f.screen->cxInvoiceTotal()->text(), QStringLiteral("$0.00"));
    EXPECT_EQ(f.screen->title(), QStringLiteral("Other Company - Receipt"));
    EXPECT_FALSE(f.screen->HasUnsavedData());
}

} // namespace
} // namespace qm
