/*
 * Drives the invoice entry screen and its line grid the way a user would, with key presses, button
 * slots and program messages, then checks the cells, the totals, the stored records and the
 * messages posted to the main window. Each test builds its own InvoiceScreen, so nothing typed or
 * saved in one test reaches the next. Questions and dialogs raised by the form are answered from a
 * script in world.answers, which has to be filled before the action that raises them. Stored
 * amounts are whole numbers: prices in cents, quantities in ten-thousandths and discounts in
 * thousandths of a percent, so 12.50 is 1250 and a quantity of 2 is 20000.
 */
#include "sales/cash_sales_customer_form.h"
#include "sales/invoice_entry_form.h"
#include "sales/payment_details_form.h"
#include "sales/sales_fixture.h"

#include "frame/document_output.h"
#include "frame/msg_as_hint.h"
#include "store/document_rules.h"
#include "store/numbering.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// The invoice screen on a stand-in main window, shown offscreen.
struct InvoiceScreen
{
    // The country reaches the SalesWorld before the form is created, so the form finds its company
    // data already in place. The default 0 gives the GST captions and 2 gives the VAT ones.
    explicit InvoiceScreen(quint8 country = 0) : world(country)
    {
        form = new TInvoiceEntryForm(&window);
        form->setGeometry(0, 0, 1400, 900);
        window.resize(1400, 900);
        window.show();
        // Lets the pending show and layout events run, so that visibility checks and cell editors
        // work on a window that is really up.
        QCoreApplication::processEvents();
    }

    // The order of these members matters. Members are destroyed in reverse, so the window, and
    // with it the form it was given as a child, goes before the world whose records the form uses.
    SalesWorld world;
    RecordingWindow window;
    TInvoiceEntryForm* form = nullptr;

    TDocumentGrid* grid() const { return form->gdDetails(); }

    // An editor may be a plain line edit or a combo box with a line edit inside. Keys have to go
    // to the inner line edit in both cases; any other kind of widget gives null.
    QLineEdit* lineOf(QWidget* editor) const
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) return box->lineEdit();
        return qobject_cast<QLineEdit*>(editor);
    }

    // Opens the cell's editor, types the text and ends with Enter; the text
    // the editor held when Enter was pressed.
    QString type(int row, int column, const QString& text)
    {
        // Grid calls such as SetCurrentCell, CellText and Row count rows from 1, while a
        // QModelIndex counts from 0, hence the row - 1 below. Columns have the same number in
        // both.
        grid()->SetCurrentCell(row, column);
        const QModelIndex index = grid()->Model()->index(row - 1, column);
        grid()->edit(index);
        QWidget* editor = grid()->indexWidget(index);
        EXPECT_TRUE(editor) << row << " " << column;
        // EXPECT_TRUE only records the failure and carries on, so this return keeps the null
        // editor from being used below.
        if (!editor) return {};
        QLineEdit* line = lineOf(editor);
        // With everything selected, the first key replaces the old content instead of adding to
        // it, and a single Backspace empties the cell.
        line->selectAll();
        if (text.isEmpty())
            QTest::keyClick(line, Qt::Key_Backspace); // what was there goes
        else
            QTest::keyClicks(line, text);
        // Read before Enter, because a successful Enter closes the editor. This shows what the
        // editor let through, which can be less than was typed: "4.12345" is held as "4.1234".
        const QString held = line->text();
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
        return held;
    }

    // What was posted to the main window, once the posted messages arrived.
    QList<int> posted()
    {
        // Posted messages wait in the event queue, so without this pass the list would lack those
        // sent by the last action.
        QCoreApplication::processEvents();
        return window.numbers();
    }

    QString cell(int row, int column) const { return grid()->Model()->CellText(row, column); }

    // Sets the text of the combo box directly instead of sending keys, then runs the events so
    // that whatever the form queued in response is done before the test goes on.
    void chooseCustomer(const char* code)
    {
        form->cbCustomers()->setEditText(QLatin1String(code));
        QCoreApplication::processEvents();
    }
};

} // namespace

// Thousands separators take no room in a number cell, so every digit typed
// is kept; what does not fit is refused whole with a hint, never cut. The
// totals show the large amounts in full.
TEST(DocumentGrid, LongNumbersKeepEveryDigitOrAreRefusedWithAHint)
{
    InvoiceScreen s;
    s.chooseCustomer(AcmeCode);
    s.type(1, gcDescription, "Harbour works");
    EXPECT_EQ(s.type(1, gcUnitPrice, "9,999,999,999.99"), "9,999,999,999.99");
    // Ten digits before the point and two after it make twelve digits of cents, more than 32 bits
    // can hold, hence the 64-bit literal.
    EXPECT_EQ(s.grid()->Model()->Row(1).line.unitPrice, Q_INT64_C(999999999999));
    EXPECT_EQ(s.type(1, gcQuantity, "20"), "20");
    EXPECT_EQ(s.form->eTotalsales()->text(), "$199,999,999,999.80");
    // 20 x 9,999,999,999.99 is 199,999,999,999.80. Tax of 10 % adds 19,999,999,999.98, which gives
    // 219,999,999,999.78.
    EXPECT_EQ(s.form->eTotalAmount()->text(), "$219,999,999,999.78");

    s.type(2, gcDescription, "Bolts");
    // The quantity cell has the same ten digits before the point but four after it. Scaled by
    // 10,000 this becomes 12345678901234. The row has no price, so it adds nothing to the totals
    // above.
    EXPECT_EQ(s.type(2, gcQuantity, "1,234,567,890.1234"), "1,234,567,890.1234");
    EXPECT_EQ(s.grid()->Model()->Row(2).line.quantity, Q_INT64_C(12345678901234));

    // An eleventh digit before the point, typed or pasted, is refused.
    const struct
    {
        int column;
        const char* typed;
        const char* held;
        const char* hint;
    } tooLong[] = {
        {gcUnitPrice, "12345678901", "1234567890", "at most 10 digits before the decimal point and 2 after it"},
        {gcUnitPrice, "1.005", "1.00", "at most 10 digits before the decimal point and 2 after it"},
        {gcQuantity, "1,234,567,890,1", "1,234,567,890,", "at most 10 digits before the decimal point and 4 after it"},
        {gcLineDiscount, "12345678", "1234567", "at most 7 digits before the decimal point and 3 after it"},
    };
    // Each case types one key too many and expects the text to stop just before it. In
    // "1,234,567,890,1" the last comma is still accepted, as separators do not count as digits,
    // and only the eleventh digit is refused.
    for (const auto& c : tooLong) {
        SCOPED_TRACE(c.typed);
        s.type(3, gcDescription, "Nuts");
        s.grid()->SetCurrentCell(3, c.column);
        const QModelIndex index = s.grid()->Model()->index(2, c.column);
        s.grid()->edit(index);
        auto* line = qobject_cast<QLineEdit*>(s.grid()->indexWidget(index));
        ASSERT_TRUE(line);
        line->selectAll();
        QTest::keyClicks(line, QLatin1String(c.typed));
        EXPECT_EQ(line->text(), QLatin1String(c.held));
        // The hint is looked up as a child of the line edit, so it belongs to this one editor and
        // a hint from an earlier case cannot be found by mistake.
        auto* hint = line->findChild<TMsgAsHint*>();
        ASSERT_TRUE(hint);
        EXPECT_TRUE(hint->isShowing());
        EXPECT_TRUE(hint->text().endsWith(QLatin1String(c.hint))) << hint->text().toStdString();
        // A paste that does not fit leaves the cell as it was.
        line->clear();
        QApplication::clipboard()->setText(QStringLiteral("99,999,999,999,999"));
        // Unlike typing, which keeps the digits that fit, a paste is taken whole or not at all.
        // Fourteen digits are too many, so the emptied editor stays empty.
        line->paste();
        EXPECT_EQ(line->text(), QString());
        // Escape leaves the editor without storing anything, so row 3 has no number in it when the
        // next case begins.
        QTest::keyClick(line, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
}

// Follows one invoice from the first item code to the removal of its rows. The steps build on each
// other: the totals checked in the middle need rows 1 and 2 exactly as the earlier lines left
// them.
TEST(DocumentGrid, TypedLinesFillTheirRowsAndTotals)
{
    InvoiceScreen s;
    s.chooseCustomer(AcmeCode);

    // An item fills its row and leaves the quantity for the user.
    s.type(1, gcItem, "TILE");
    EXPECT_EQ(s.cell(1, gcDescription), "Ceramic floor tile 300x300");
    EXPECT_EQ(s.cell(1, gcUnit), "m2");
    EXPECT_EQ(s.cell(1, gcUnitPrice), "12.50");
    EXPECT_EQ(s.cell(1, gcTaxCode), "G");
    EXPECT_EQ(s.cell(1, gcQuantity), "");
    EXPECT_EQ(s.cell(1, gcAmount), "0.00");
    // The unit comes from the item and is locked on an item row. A row with only a description
    // keeps its unit editable.
    EXPECT_FALSE(s.grid()->Model()->CanEdit(1, gcUnit));
    // Enter moved on to the next cell that may be edited.
    EXPECT_EQ(s.grid()->CurrentColumn(), gcDescription);

    // The quantity takes four decimals and no fifth.
    EXPECT_EQ(s.type(1, gcQuantity, "4.12345"), "4.1234");
    EXPECT_EQ(s.grid()->Model()->Row(1).line.quantity, 41234);
    EXPECT_EQ(s.type(1, gcQuantity, "4"), "4");
    EXPECT_EQ(s.cell(1, gcAmount), "50.00");

    // A description on an empty row gives quantity 1 and the default code.
    s.type(2, gcDescription, "Site visit");
    EXPECT_EQ(s.grid()->Model()->Row(2).line.quantity, 10000);
    EXPECT_EQ(s.cell(2, gcTaxCode), "G");
    EXPECT_EQ(s.type(2, gcUnitPrice, "85.456"), "85.45");
    EXPECT_EQ(s.type(2, gcLineDiscount, "12.5678"), "12.567");
    EXPECT_EQ(s.grid()->Model()->Row(2).line.discount, 12567);
    s.type(2, gcLineDiscount, "10");
    EXPECT_EQ(s.cell(2, gcAmount), "76.91"); // 85.45 less 10 %: 76.905

    // 50.00 from the tiles and 76.91 from the visit make 126.91. Tax of 10 % is 12.691, shown as
    // 12.69, and the two add up to 139.60.
    EXPECT_EQ(s.form->eTotalsales()->text(), "$126.91");
    EXPECT_EQ(s.form->lblTax()->text(), "Plus GST:");
    EXPECT_EQ(s.form->eTax()->text(), "$12.69");
    EXPECT_EQ(s.form->eTotalAmount()->text(), "$139.60");
    EXPECT_TRUE(s.form->eTotalAmount()->isVisible());

    // Ctrl+Delete removes a row; the rows below move up.
    s.type(3, gcItem, "GROUT");
    s.grid()->SetCurrentCell(2, gcDescription);
    // The shortcut is sent to the grid itself and not to a cell editor, so the grid needs the
    // focus and a current cell in the row to be removed.
    s.grid()->setFocus();
    QTest::keyClick(s.grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(s.cell(2, gcItem), "GROUT");
    EXPECT_TRUE(s.cell(3, gcItem).isEmpty());
    // Only the four tiles at 12.50 count now. The grout that moved up has no quantity yet, so its
    // amount is zero.
    EXPECT_EQ(s.form->eTotalsales()->text(), "$50.00");

    // Erasing an item code removes its row as well.
    s.type(1, gcItem, "");
    EXPECT_EQ(s.cell(1, gcItem), "GROUT");
}

// Shows three ways of handling a bad cell: a negative quantity is stored with an alert, an unknown
// item code keeps the editor open, and an amount that is too large makes CalcTotals fail.
TEST(DocumentGrid, CellChecksAndTheAmountLimit)
{
    InvoiceScreen s;
    s.type(1, gcDescription, "Refund");
    s.type(1, gcQuantity, "-2");
    EXPECT_EQ(s.form->FAlert()->text(),
              "Quantity must be greater or equal than 0, use Credit note for returns");
    EXPECT_EQ(s.grid()->Model()->Row(1).line.quantity, -20000); // it stays for the line check

    s.type(1, gcTaxCode, "Q");
    EXPECT_EQ(s.form->FAlert()->text(), "Please enter valid Tax code");
    // A valid code may be typed in lower case; it is stored in upper case.
    s.type(1, gcTaxCode, "g");
    EXPECT_EQ(s.cell(1, gcTaxCode), "G");

    // An unknown item code is refused: the editor stays open.
    s.grid()->SetCurrentCell(2, gcItem);
    const QModelIndex index = s.grid()->Model()->index(1, gcItem);
    s.grid()->edit(index);
    QLineEdit* line = s.lineOf(s.grid()->indexWidget(index));
    QTest::keyClicks(line, "NOPE");
    QTest::keyClick(line, Qt::Key_Return);
    // The editor being there after Enter is the sign of refusal, as an accepted value would have
    // closed it. Escape then drops the text and leaves the cell empty.
    EXPECT_TRUE(s.grid()->indexWidget(index));
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_TRUE(s.cell(2, gcItem).isEmpty());

    // 1,000,000 units at 9,999,999.99 is beyond a line's limit.
    s.type(3, gcDescription, "Everything");
    s.type(3, gcUnitPrice, "9999999.99");
    // The product is 9,999,999,990,000.00. The limit therefore lies between that and the
    // 199,999,999,999.80 which another test enters on one line without trouble. The alert comes as
    // soon as the quantity completes the product.
    s.type(3, gcQuantity, "1000000");
    EXPECT_EQ(s.form->FAlert()->text(),
              "The amount is too big - please split onto multiple lines or multiple invoices");
    EXPECT_FALSE(s.form->CalcTotals());
}

// Tax captions, the total boxes and the visible columns all depend on the company record. The
// inner block ends the first screen before the one for the other country is built.
TEST(DocumentGrid, CaptionsFollowTheCompany)
{
    {
        InvoiceScreen s;
        s.form->SetInclusive(true);
        EXPECT_EQ(s.form->lblTax()->text(), "Includes GST of:");
        EXPECT_FALSE(s.form->eTotalAmount()->isVisible());
        EXPECT_TRUE(s.grid()->isColumnHidden(gcTaxPercent));
        EXPECT_TRUE(s.grid()->isColumnHidden(gcCode));
        EXPECT_EQ(s.grid()->Model()->headerData(gcTaxCode, Qt::Horizontal, Qt::DisplayRole).toString(),
                  "GST Code");

        s.world.system.Company().GST_Registered = false;
        s.world.system.Company().Use_Chart_of_Accounts = true;
        // Changing the company record alone does not alter the screen; this message makes the form
        // read it again. Without registration the tax box and the tax code column go, while the
        // choice of inclusive prices is kept. The chart of accounts brings in the code column.
        SendProgramMessage(s.form, WM_COMPANY_DETAILS_CHANGED);
        EXPECT_FALSE(s.form->eTax()->isVisible());
        EXPECT_FALSE(s.form->eTotalAmount()->isVisible());
        EXPECT_TRUE(s.form->Inclusive());
        EXPECT_TRUE(s.grid()->isColumnHidden(gcTaxCode));
        EXPECT_FALSE(s.grid()->isColumnHidden(gcCode));
    }
    InvoiceScreen uk(2);
    EXPECT_EQ(uk.form->lblTax()->text(), "Plus VAT:");
    EXPECT_FALSE(uk.grid()->isColumnHidden(gcTaxPercent));
    EXPECT_EQ(uk.grid()->Model()->headerData(gcTaxPercent, Qt::Horizontal, Qt::DisplayRole).toString(),
              "VAT %");
    uk.type(1, gcItem, "TILE");
    // The percentage column is hidden for the first company but shown here, and it is filled from
    // the item along with the other cells.
    EXPECT_EQ(uk.cell(1, gcTaxPercent), "20.00");
    EXPECT_TRUE(uk.form->eTimeOfSupplyDate()->isVisible());
    EXPECT_EQ(uk.form->title(), "Thames Tile & Stone Ltd - Invoice");
}

// The world's masterData takes the place of the item and account dialogs. It hands back what the
// test has put in nextItem or nextAccount and notes each call by name, so the result has to be set
// before the key is pressed.
TEST(DocumentGrid, InsertAddsAnItemAndTheAccountCellChecksItsCode)
{
    InvoiceScreen s;
    Item_Rec* added = AddTestItem(s.world.system, "NEW", "New item", 700, 1, "ea");
    s.world.masterData.nextItem = added;
    s.grid()->SetCurrentCell(1, gcDescription);
    s.grid()->setFocus();
    QTest::keyClick(s.grid(), Qt::Key_Insert);
    EXPECT_EQ(s.world.masterData.calls, QStringList{"AddItem"});
    EXPECT_EQ(s.cell(1, gcItem), "NEW");
    EXPECT_EQ(s.cell(1, gcUnitPrice), "7.00");

    s.world.system.Company().Use_Chart_of_Accounts = true;
    // Calls the layout step directly. The account column is hidden until this runs, and a hidden
    // column could not be typed into below.
    s.form->ApplyCompanyLayout();
    s.world.masterData.chart = {"4-1000"};
    s.type(1, gcCode, "9-9999");
    // An account code outside the chart does not stop the entry. The row is marked instead, and
    // one marked row is enough to make AllAccountCodesValid false. Choosing a code from the list
    // with F2 replaces the text and lifts the mark.
    EXPECT_FALSE(s.grid()->Model()->Row(1).accountValid);
    EXPECT_FALSE(s.grid()->AllAccountCodesValid());
    s.world.masterData.accountChosen = true;
    s.world.masterData.nextAccount = "4-1000";
    s.grid()->SetCurrentCell(1, gcCode);
    QTest::keyClick(s.grid(), Qt::Key_F2);
    EXPECT_EQ(s.cell(1, gcCode), "4-1000");
    EXPECT_TRUE(s.grid()->AllAccountCodesValid());
}

TEST(InvoiceEntryForm, SavesAFinalisedInvoiceAndTellsThatItCouldNotBeShown)
{
    InvoiceScreen s;
    // The message expected below appears only when no output is set up to show documents. This
    // checks that condition first, so a changed setup fails here and not in a confusing place
    // later.
    ASSERT_FALSE(HasDocumentOutput());
    EXPECT_TRUE(s.form->cbFinalise()->isChecked());
    EXPECT_TRUE(s.form->cbPrint()->isChecked());
    s.chooseCustomer(AcmeCode);
    EXPECT_EQ(s.form->liName()->text(), "Acme Builders");
    EXPECT_EQ(s.form->eTerms()->currentText(), "Net 30 days");
    EXPECT_EQ(s.form->eRefce()->text(), "1");
    s.type(1, gcItem, "LAB");
    s.type(1, gcQuantity, "3");
    s.form->ECustRef()->setText("PO 881");

    s.world.answers.pushAnswer(mrYes); // the viewer is not there: told, OK
    // The message is raised inside this call, so its answer must already be waiting. Save without
    // exit posts only WM_SAVE_DATA and leaves the screen ready for another invoice.
    s.form->btnSaveClick();
    ASSERT_EQ(s.world.answers.messages.size(), 1);
    EXPECT_EQ(s.world.answers.messages[0].text, DocumentNotShownText("invoice", true));

    ASSERT_EQ(s.world.system.Invoices().Count(), 1);
    const Invoice_Header_Rec* h = s.world.system.Invoices().Invoice_Header_At(0);
    EXPECT_EQ(h->Reference_No, 1);
    // Three units at 93.50 each with tax come to 280.50, stored as 28050 cents.
    EXPECT_EQ(h->Invoice_Total, 28050);
    EXPECT_EQ(h->CustRef.text(), "PO 881");
    // A finalised invoice also needs its entry in the ledger, found by the same LRN as the header.
    EXPECT_TRUE(s.world.system.Ledger().FindLRN(ldInvoice, h->LRN));
    EXPECT_EQ(s.posted(), QList<int>{WM_SAVE_DATA});
    EXPECT_NO_THROW(s.world.system.Validate());
    // The screen is empty for the next invoice.
    EXPECT_TRUE(s.form->cbCustomers()->currentText().isEmpty());
    EXPECT_FALSE(s.form->HasUnsavedData());
    // The number 1 was taken by the saved invoice, so the fresh entry offers the next one.
    EXPECT_EQ(s.form->eRefce()->text(), "2");
}

// Previews first and saves afterwards on the same entry, so the record count of 0 after the
// preview and 1 after the save tell the two actions apart.
TEST(InvoiceEntryForm, ADraftStaysADraftAndThePreviewChangesNothing)
{
    InvoiceScreen s;
    s.form->cbFinalise()->setChecked(false);
    s.form->cbPrint()->setChecked(false);
    s.chooseCustomer(AcmeCode);
    EXPECT_EQ(s.form->eRefce()->text(), "Draft");
    s.type(1, gcItem, "TILE");
    s.type(1, gcQuantity, "2");
    auto statement = New_Ledger_Rec();
    statement->Customer = s.world.customer(AcmeCode)->Rec.LRN;
    statement->Date = SessionDay() + 5;
    statement->Document_Type = ldStatement;
    // Add takes over the record, so the plain pointer is kept beforehand to look at the Invalid
    // mark later. The statement belongs to the same customer and is dated after the session day,
    // which makes it the one an invoice could affect.
    Ledger_Rec* stmt = statement.get();
    s.world.system.Ledger().Add(std::move(statement));

    s.world.answers.pushAnswer(mrYes);
    s.form->BtnViewClick();
    ASSERT_EQ(s.world.answers.messages.size(), 1);
    EXPECT_EQ(s.world.answers.messages[0].text, DocumentNotShownText("invoice", false));
    EXPECT_EQ(s.world.system.Invoices().Count(), 0);
    EXPECT_FALSE(stmt->Invalid);

    s.form->btnSaveExitClick();
    ASSERT_EQ(s.world.system.Invoices().Count(), 1);
    // A draft is stored without a number: 0 in the record, "Draft" on the screen.
    EXPECT_EQ(s.world.system.Invoices().Invoice_Header_At(0)->Reference_No, 0);
    EXPECT_FALSE(stmt->Invalid);
    EXPECT_EQ(s.world.answers.messages.size(), 1); // a draft asks nothing about statements
    // Save and exit adds a second message, the one that leads back to the list. The extra brackets
    // are needed because the macro would otherwise split its arguments at the comma inside the
    // braces.
    EXPECT_EQ(s.posted(), (QList<int>{WM_SAVE_DATA, WM_LIST_INVOICES}));
}

// Choosing the cash customer swaps the terms and the finalise box for the amount received and the
// buyer button. The sale is then paid at once: saving writes an invoice and a receipt together,
// and the invoice balance ends at 0.
TEST(InvoiceEntryForm, ACashSaleAsksForTheBuyerAndWritesItsReceipt)
{
    InvoiceScreen s;
    s.form->cbPrint()->setChecked(false);
    s.chooseCustomer(CashCode);
    EXPECT_TRUE(s.form->btnBuyer()->isVisible());
    EXPECT_TRUE(s.form->eReceived()->isVisible());
    EXPECT_FALSE(s.form->eTerms()->isVisible());
    EXPECT_FALSE(s.form->cbFinalise()->isVisible());
    s.type(1, gcItem, "LAB");
    s.type(1, gcQuantity, "12");
    EXPECT_EQ(s.form->eReceived()->text(), "$1,122.00");

    // Payment details: the first free receipt number is offered.
    s.world.system.Company().Last_Refce[lrReceiptNo] = 20;
    // The handler runs in place of the user and its return value is the dialog's result. The cast
    // is not checked at run time, so the next dialog to open has to be of this type; the same
    // holds for the buyer dialog below.
    s.world.answers.pushDialog([](QDialog& dialog) {
        auto& form = static_cast<TPaymentDetailsForm&>(dialog);
        EXPECT_EQ(form.ReceiptNumber(), 21);
        form.SetPaymentMethod(7);
        return int(mrOk);
    });
    s.form->btnChequeClick();
    // The method is held by the form until the save, which copies it to the receipt.
    EXPECT_EQ(s.form->Payment().method, 7);

    // 1,122.00 is over the limit: the buyer is asked for.
    s.world.answers.pushAnswer(mrYes);
    s.world.answers.pushDialog([](QDialog& dialog) {
        auto& form = static_cast<TEditCashSalesCustomerForm&>(dialog);
        form.eName()->setText("Jo Citizen");
        form.eAddress(1)->setText("3 Beach Road");
        return int(mrOk);
    });
    s.form->btnSaveClick();
    ASSERT_EQ(s.world.answers.messages.size(), 1);
    EXPECT_EQ(s.world.answers.messages[0].caption, "Customer Details Required!");
    EXPECT_EQ(s.world.answers.messages[0].imageIndex, 15);

    ASSERT_EQ(s.world.system.Invoices().Count(), 1);
    const Invoice_Header_Rec* h = s.world.system.Invoices().Invoice_Header_At(0);
    EXPECT_EQ(h->Reference_No, 1);
    EXPECT_EQ(h->Cash_Sales_Buyer_Name.text(), "Jo Citizen");
    EXPECT_EQ(h->Balance, 0);
    ASSERT_EQ(s.world.system.Receipts().Count(), 1);
    EXPECT_EQ(s.world.system.Receipts().Receipt_Header_At(0)->Reference_No, 21);
    EXPECT_EQ(s.world.system.Receipts().Receipt_Header_At(0)->Payment_Method, 7);
    EXPECT_NO_THROW(s.world.system.Validate());
    // The kept details are gone with the entry.
    EXPECT_EQ(s.form->Payment(), CashSalePayment{});
    EXPECT_TRUE(s.form->Buyer().Cash_Sales_Buyer_Name.isEmpty());
}

// Saves the same entry twice: refused first, then completed. Because the refusal leaves the rows
// and the Save button as they were, nothing has to be typed again.
TEST(InvoiceEntryForm, CancellingTheLegalQuestionSavesNothing)
{
    InvoiceScreen s;
    s.chooseCustomer(BareCode);
    s.form->eTerms()->setCurrentIndex(1);
    s.type(1, gcItem, "PALLET");
    s.type(1, gcQuantity, "10"); // 1,000.00 exactly
    s.world.answers.pushAnswer(mrNo);
    EXPECT_FALSE(s.form->DoSave(false));
    EXPECT_EQ(s.world.system.Invoices().Count(), 0);
    EXPECT_TRUE(s.form->btnSave()->isEnabled());
    EXPECT_TRUE(s.form->HasUnsavedData());

    // Entering the details in the customer dialog lets the save go on.
    s.world.answers.pushAnswer(mrYes);
    s.world.answers.pushAnswer(mrYes); // the viewer message
    // Stands in for the user filling in the missing name and address. It changes the customer
    // itself, and returning true reports the edit as accepted, so the save goes on with the new
    // details.
    s.world.masterData.editCustomer = [](TCustomer& c) {
        c.Rec.Name.setText("Bare Trading");
        c.Rec.Address_Street1.setText("1 Dock Road");
        return true;
    };
    EXPECT_TRUE(s.form->DoSave(false));
    // One call in all shows that the first attempt, answered with No, never opened the customer
    // dialog.
    EXPECT_EQ(s.world.masterData.calls, QStringList{"EditCustomer BARE"});
    EXPECT_EQ(s.world.system.Invoices().Count(), 1);
}

// Ticking the receipt box forces printing and finalising on. After the save, the receipt screen is
// told twice: by an immediate broadcast that carries the customer and invoice number, and by a
// posted message that opens it.
TEST(InvoiceEntryForm, ReceiptNowHandsTheCustomerToTheReceiptScreen)
{
    InvoiceScreen s;
    s.form->cbPrint()->setChecked(false);
    s.form->cbFinalise()->setChecked(false);
    s.chooseCustomer(AcmeCode);
    s.form->cxReceiptNow()->setChecked(true);
    EXPECT_TRUE(s.form->cbPrint()->isChecked());
    EXPECT_TRUE(s.form->cbFinalise()->isChecked());
    // Printing is switched off again, so the save raises no viewer message; no answer has been
    // scripted for one.
    s.form->cbPrint()->setChecked(false);
    s.type(1, gcItem, "GROUT");
    s.type(1, gcQuantity, "1");

    TReceiptNow* seen = nullptr;
    // Takes the part of the receipt screen and keeps only the broadcast of kind 2, whose data is a
    // TReceiptNow. Other messages are ignored, as their data may be of another type.
    struct Listener : ChildScreen
    {
        TReceiptNow** seen;
        QString screenClassName() const override { return "TReceiptEntryForm"; }
        bool hasUnsavedData() const override { return false; }
        void receiveBroadcast(quint32 message, quint8 kind, void* data) override
        {
            if (message == WM_RECEIPT_NOW && kind == 2) *seen = static_cast<TReceiptNow*>(data);
        }
    } listener;
    listener.seen = &seen;
    s.world.system.AddChildForm(&listener);

    s.form->btnSaveExitClick();
    // The listener lives on this test's stack and ends before the world does, so it has to be
    // taken off the list or the system would keep a pointer to a dead object.
    s.world.system.RemoveChildForm(&listener);
    ASSERT_TRUE(seen);
    // The pointer came from the broadcast, so what it points to is read here before the queued
    // messages are let through.
    EXPECT_EQ(seen->Customer(), s.world.customer(AcmeCode));
    EXPECT_EQ(seen->Reference(), 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(s.posted(), (QList<int>{WM_SAVE_DATA, WM_ENTER_RECEIPT}));
    // Entry 0 is the save message and entry 1 the one for the receipt. It names the customer by
    // LRN and not by pointer.
    EXPECT_EQ(s.window.posted[1].wParam, MakeEnterParam(eaNew, 3));
    EXPECT_EQ(s.window.posted[1].record.lrn, s.world.customer(AcmeCode)->Rec.LRN);
}

// The same request arrives three times while an invoice is being entered, and each answer leads
// elsewhere: Yes keeps the entry, Cancel keeps it but returns to the customer list, No drops it
// and starts one for the other customer.
TEST(InvoiceEntryForm, TheBusyQuestionProtectsAnInvoiceBeingEntered)
{
    InvoiceScreen s;
    s.chooseCustomer(AcmeCode);
    s.type(1, gcItem, "TILE");
    TCustomer* other = s.world.customer(AbnOnlyCode);

    s.world.answers.pushAnswer(mrYes); // Continue
    SendProgramMessage(s.form, WM_ENTER_INVOICE, MakeEnterParam(eaNew, 1), other);
    EXPECT_EQ(s.world.answers.messages.last().caption, "Add Invoice");
    EXPECT_EQ(s.world.answers.messages.last().buttons.size(), 3);
    EXPECT_EQ(s.form->cbCustomers()->currentText(), AcmeCode);

    s.world.answers.pushAnswer(mrCancel);
    SendProgramMessage(s.form, WM_ENTER_INVOICE, MakeEnterParam(eaNew, 1), other);
    QCoreApplication::processEvents();
    // This is the first look at the posted messages, so a single entry also shows that the earlier
    // answer to continue posted nothing.
    EXPECT_EQ(s.posted(), QList<int>{WM_SHOW_CUSTOMERS});
    EXPECT_EQ(s.form->cbCustomers()->currentText(), AcmeCode);

    s.world.answers.pushAnswer(mrNo); // delete it and add a new invoice
    SendProgramMessage(s.form, WM_ENTER_INVOICE, MakeEnterParam(eaNew, 1), other);
    EXPECT_EQ(s.form->cbCustomers()->currentText(), AbnOnlyCode);
    EXPECT_TRUE(s.cell(1, gcItem).isEmpty());
    // The screen remembers where the request came from: source 1 leads back to the customers,
    // while the copy and quote requests in a later test lead back to their own lists.
    EXPECT_EQ(s.form->ReturnMessage(), int(WM_SHOW_CUSTOMERS));
    EXPECT_EQ(s.world.answers.messages.size(), 3);
}

// The draft is saved ten days before the session day, and the form opens it with the session day
// itself. Its terms and lines come back unchanged.
TEST(InvoiceEntryForm, EditingADraftMovesItsDateToTheSessionDate)
{
    InvoiceScreen s;
    InvoiceEntry e;
    e.customerCode = AcmeCode;
    e.date = SessionDay() - 10;
    e.timeOfSupply = e.date;
    e.terms = 2;
    e.rows = QList<DocumentEntryLine>(1);
    e.rows[0].itemCode = "TILE";
    e.rows[0].description = "Tiles";
    e.rows[0].unitPrice = 1250;
    e.rows[0].quantity = 20000;
    e.rows[0].taxCode = "G";
    Invoice_Header_Rec* draft = SaveInvoiceRecords(s.world.system, e).header;

    // The pointer sent along must match the request: an invoice header for editing or copying, a
    // customer or a quote header for the other kinds.
    SendProgramMessage(s.form, WM_ENTER_INVOICE, MakeEnterParam(eaEdit, 0), draft);
    EXPECT_EQ(s.form->EditingLRN(), draft->LRN);
    EXPECT_EQ(s.form->eDate()->text(), "15/03/2024");
    EXPECT_EQ(s.form->eTerms()->currentText(), "Cash on delivery");
    EXPECT_EQ(s.cell(1, gcItem), "TILE");
    // Two tiles at 12.50 are 25.00, and 10 % tax makes 27.50.
    EXPECT_EQ(s.form->eTotalAmount()->text(), "$27.50");
}

TEST(DocumentGrid, ArrowKeysSkipWhatCannotBeEditedAndDeleteClearsACell)
{
    InvoiceScreen s;
    s.type(1, gcItem, "TILE");
    s.type(2, gcDescription, "Freight");
    struct Case
    {
        int row;
        int column;
        Qt::Key key;
        int toRow;
        int toColumn;
    };
    // Row 1 holds an item and row 2 only a description, so the same key can act differently on
    // each. Going up from the unit in row 2 meets the locked unit of row 1 and lands one column
    // further, on the price.
    const Case cases[] = {
        {1, gcQuantity, Qt::Key_Right, 1, gcUnitPrice}, // the unit of an item is skipped
        {1, gcUnitPrice, Qt::Key_Left, 1, gcQuantity},
        {1, gcTaxCode, Qt::Key_Right, 1, gcTaxCode}, // never onto the amount
        {2, gcTaxCode, Qt::Key_Right, 3, gcItem},    // no item: on to the next row
        {2, gcUnit, Qt::Key_Up, 1, gcUnitPrice},     // into an item's row
        {2, gcLineDiscount, Qt::Key_Right, 2, gcTaxCode},
        {1, gcItem, Qt::Key_Up, 1, gcItem}, // never above row 1
    };
    for (const Case& c : cases) {
        // A case only makes sense from a cell the user could be in, so one that starts on a locked
        // cell is passed over. The cases move the cursor and change no data, so they do not depend
        // on their order.
        if (!s.grid()->Model()->CanEdit(c.row, c.column)) continue;
        s.grid()->SetCurrentCell(c.row, c.column);
        s.grid()->setFocus();
        QTest::keyClick(s.grid(), c.key);
        EXPECT_EQ(s.grid()->CurrentRow(), c.toRow) << c.row << "/" << c.column << " key " << c.key;
        EXPECT_EQ(s.grid()->CurrentColumn(), c.toColumn) << c.row << "/" << c.column << " key " << c.key;
    }
    // Delete clears the cell of a row without an item, and removes an item's row.
    s.type(2, gcQuantity, "3");
    s.grid()->SetCurrentCell(2, gcQuantity);
    QTest::keyClick(s.grid(), Qt::Key_Delete);
    EXPECT_EQ(s.grid()->Model()->Row(2).line.quantity, 0);
    EXPECT_EQ(s.cell(2, gcDescription), "Freight");
    s.grid()->SetCurrentCell(1, gcDescription);
    // The cursor is on the description, not on the item code, yet the whole row goes because it
    // holds an item. The freight row moves up to row 1.
    QTest::keyClick(s.grid(), Qt::Key_Delete);
    EXPECT_EQ(s.cell(1, gcDescription), "Freight");
}

// Fills the screen from a stored invoice, then from a quote, and finally cancels. Each step must
// leave nothing of the one before, which is why the second source lacks a reference that the first
// one had.
TEST(InvoiceEntryForm, CopiesAnInvoiceAndTurnsAQuoteIntoAnInvoice)
{
    InvoiceScreen s;
    InvoiceEntry e;
    e.customerCode = AcmeCode;
    e.customerRef = "REF 9";
    e.notes = "Copy me";
    e.date = SessionDay() + 3;
    e.timeOfSupply = e.date;
    e.terms = 2;
    // Finalised, so this invoice uses up number 1. That is why the entry made from the quote is
    // offered number 2 at the end.
    e.finalize = true;
    e.rows = QList<DocumentEntryLine>(1);
    e.rows[0].itemCode = "GROUT";
    e.rows[0].description = "Grout";
    e.rows[0].unitPrice = 2495;
    e.rows[0].quantity = 10000;
    e.rows[0].taxCode = "G";
    Invoice_Header_Rec* original = SaveInvoiceRecords(s.world.system, e).header;

    SendProgramMessage(s.form, WM_ENTER_INVOICE, MakeEnterParam(eaNew, 3), original);
    EXPECT_EQ(s.form->cbCustomers()->currentText(), AcmeCode);
    EXPECT_EQ(s.form->ECustRef()->text(), "REF 9");
    EXPECT_EQ(s.form->meNotes()->toPlainText(), "Copy me");
    EXPECT_EQ(s.form->eDate()->text(), "18/03/2024"); // the later of its date and the session date
    EXPECT_EQ(s.form->EditingLRN(), 0);               // a copy is a new invoice
    EXPECT_EQ(s.cell(1, gcItem), "GROUT");
    EXPECT_EQ(s.form->ReturnMessage(), int(WM_LIST_INVOICES));

    auto quote = New_Quote_Header_Rec();
    quote->Customer = s.world.customer(AbnOnlyCode)->Rec.LRN;
    quote->Reference_No = 17;
    quote->Notes = "Urgent";
    quote->Payment_Terms = 1;
    auto line = New_Quote_Detail_Rec();
    line->Item_Code.setText("TILE");
    line->Item_Desc = "Tiles";
    line->Quantity = 30000;
    line->Unit_Price = 1250;
    AddQuoteLine(*quote, std::move(line));
    // The copy counts as an invoice being entered although nothing was typed, so the next request
    // asks first. The request for the copy itself met an empty screen and needed no answer.
    s.world.answers.pushAnswer(mrNo); // drop the copy being entered
    // The quote is never added to the system. It stays with this test and only has to exist while
    // the form reads it.
    SendProgramMessage(s.form, WM_ENTER_INVOICE, MakeEnterParam(eaNew, 4), quote.get());
    EXPECT_EQ(s.form->cbCustomers()->currentText(), AbnOnlyCode);
    EXPECT_EQ(s.form->meNotes()->toPlainText(), "Urgent Generated from quote 17");
    EXPECT_EQ(s.form->eDate()->text(), "15/03/2024");
    // The reference "REF 9" of the dropped copy must not be carried over to the entry made from
    // the quote.
    EXPECT_TRUE(s.form->ECustRef()->text().isEmpty());
    // The stored 30000 is shown with all four decimals.
    EXPECT_EQ(s.cell(1, gcQuantity), "3.0000");
    EXPECT_EQ(s.form->ReturnMessage(), int(WM_LIST_QUOTES));
    // "Finalize " is ticked: the number it will get, not "Draft".
    ASSERT_TRUE(s.form->cbFinalise()->isChecked());
    EXPECT_EQ(s.form->eRefce()->text(), "2");

    // Cancelled, the entry keeps nothing: no customer, nothing unsaved.
    s.form->btnFinishedClick();
    EXPECT_TRUE(s.form->cbCustomers()->currentText().isEmpty());
    EXPECT_FALSE(s.form->HasUnsavedData());
    EXPECT_FALSE(s.form->HasEntryData());
    EXPECT_EQ(s.form->DocumentTotal(), 0);
}
