/*
 * Drives the item list screen and its edit dialogs as a user would, against company data held in a
 * fixture, and checks the grid, the stored records, the questions asked and the number of saves. A
 * test first stores records, then shows the screen; later changes to records reach the screen
 * through a broadcast followed by settle(). Dialogs are steered by handlers given to onDialog,
 * which must be in place before the action that opens the dialog, and answers to questions are
 * likewise queued beforehand. Amounts are whole cents and tax rates are thousandths of a percent.
 */
#include "frame/grid_manager.h"
#include "frame/master_data_output.h"
#include "frame/msg_as_hint.h"
#include "frame/task_pane.h"
#include "masterdata/decimal_edit.h"
#include "masterdata/item_dialog.h"
#include "masterdata/item_form.h"
#include "masterdata/tax_dialog.h"
#include "masterdata_fixture.h"
#include "store/credit_note_list.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::MasterData;
using test::settle;

// Finds a row by the exact text in column 0, or gives -1. Tests look rows up again after each
// change because adding, deleting or sorting can move them.
int rowOf(TItemForm* screen, const char* code)
{
    // A table cell that was never filled has a null item, so the pointer is tested before its text
    // is read.
    for (int row = 0; row < screen->grid()->rowCount(); ++row)
        if (screen->grid()->item(row, 0) && screen->grid()->item(row, 0)->text() == QLatin1String(code))
            return row;
    return -1;
}

// Replaces the selection with the rows of the given codes. A code that is not in the grid gives
// row -1 and so an invalid index, which adds nothing.
void selectRows(TItemForm* screen, std::initializer_list<const char*> codes)
{
    // The Select flag below only adds to what is selected, so the old selection has to go first.
    screen->grid()->clearSelection();
    for (const char* code : codes)
        screen->grid()->selectionModel()->select(screen->grid()->model()->index(rowOf(screen, code), 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Company data with one tax category and two items, with the item screen already open on them.
struct Items : MasterData
{
    // Members are initialised in the order they are declared: the category must come before the
    // items, which take its LRN.
    Tax_Rec* g = addTax("G", "Goods and services", 10000);
    Item_Rec* bolt = addItem("BOLT", "Hex bolt", 120, g->LRN);
    Item_Rec* screw = addItem("SCREW", "Wood screw", 15, g->LRN);
    TItemForm* screen = nullptr;

    Items()
    {
        // Opened in the constructor body, so the records above already exist when the screen first
        // fills its grid.
        screen = show<TItemForm>("ItemForm");
    }
};

TEST(ItemScreen, ThePriceColumnFitsTheLargestPrice)
{
    Items k;
    QTableWidget* grid = k.screen->grid();
    EXPECT_EQ(grid->columnWidth(1), 130);
    // Qt's item delegate keeps the focus frame margin plus one pixel free on each side of the
    // text, so the column needs the text width plus twice that.
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    // One added while the list is open, and one changed in place.
    struct Case
    {
        const char* code;
        Money price;
        bool added;
    };
    // In cents: CRANE costs $148,499,999,986.99 and BOLT minus 90,000,000,000,000.00. Both are far
    // outside what the dialog accepts, so they are written straight to the records.
    const Case cases[] = {{"CRANE", 14849999998699, true}, {"BOLT", -9000000000000000, false}};
    for (const Case& c : cases) {
        Item_Rec* item = c.added ? k.addItem(c.code, "Priced high", c.price, k.g->LRN) : k.bolt;
        item->Unit_Price = c.price;
        // The record was altered without the screen taking part, so the message has to say which
        // record it was and whether it is new or changed.
        k.system.BroadcastMessage(WM_ITEMS_CHANGED, c.added ? ckAdded : ckChanged, item);
        settle();
        const int row = rowOf(k.screen, c.code);
        // Stops the test here if the row is missing, since item(-1, 1) below would be a null
        // pointer.
        ASSERT_GE(row, 0) << c.code;
        const QString text = grid->item(row, 1)->text();
        EXPECT_LE(grid->fontMetrics().horizontalAdvance(text) + margins, grid->columnWidth(1))
            << c.code << " " << text.toStdString();
    }
}

TEST(ItemScreen, ShowsEveryItem)
{
    Items k;
    ASSERT_TRUE(k.screen);
    EXPECT_EQ(k.screen->title(), QStringLiteral("Harbour Tools Pty Ltd - Items"));
    QTableWidget* grid = k.screen->grid();
    ASSERT_EQ(grid->rowCount(), 2);
    // The stored 120 cents appear as dollars with two decimals and the currency sign.
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("$1.20"));
    EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("G"));
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("GST"));
    EXPECT_TRUE(grid->isColumnHidden(4)); // no chart of accounts
    EXPECT_EQ(k.screen->EntityName(true, true), QStringLiteral("Items"));
    // Nothing offers the reports and labels yet: neither they nor their group show.
    EXPECT_FALSE(k.screen->acPriceList()->isVisible());
    EXPECT_FALSE(k.screen->acItemLabels()->isVisible());
    // Group 1 disappears as a whole once its actions are hidden, while group 0 with the editing
    // tasks stays.
    EXPECT_FALSE(k.screen->gbTasks()->isGroupVisible(1));
    EXPECT_TRUE(k.screen->gbTasks()->isGroupVisible(0));
}

TEST(ItemScreen, AddsChangesAndDeletesThroughTheDialog)
{
    Items k;
    // The remembered unit is what the add dialog starts with. The test never touches that box, so
    // the EACH in the saved item comes from here.
    k.settings.Last_Unit_Of_Sale = QStringLiteral("EACH");
    // The handler runs while the dialog is open inside trigger(), and what it returns is the
    // dialog's result. It has to be registered first, and a new one is given for the next dialog.
    k.onDialog<TEditItemForm>([&](TEditItemForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Add a new item"));
        EXPECT_EQ(f.eUnitOfSale()->currentText(), QStringLiteral("EACH"));
        EXPECT_TRUE(f.cbTaxable()->isChecked());
        EXPECT_FALSE(f.okButton()->isEnabled()); // no code yet
        // Real key strokes are sent so that the text goes through the edit's input handling, which
        // turns "nut" into "NUT" and enables the OK button.
        QTest::keyClicks(f.eCode(), QStringLiteral("nut"));
        EXPECT_EQ(f.eCode()->text(), QStringLiteral("NUT"));
        EXPECT_TRUE(f.okButton()->isEnabled());
        f.meDescription()->setPlainText(QStringLiteral("Hex nut"));
        f.ceUnitPrice()->setText(QStringLiteral("0.25"));
        f.SelectTaxCategory(k.g->LRN);
        f.okButton()->click();
        return f.result();
    });
    k.screen->acAddItem()->trigger();
    settle();
    const Item_Rec* nut = k.system.Items().FindByCode(QStringLiteral("NUT"));
    ASSERT_TRUE(nut);
    EXPECT_EQ(nut->Unit_Price, 25);
    EXPECT_EQ(nut->Tax_Category, k.g->LRN);
    EXPECT_EQ(nut->Unit_of_Sale.text(), QStringLiteral("EACH"));
    // Saving also remembers the chosen category in the settings, beside the unit of sale.
    EXPECT_EQ(k.settings.Last_Item_Tax_Class, k.g->LRN);
    EXPECT_EQ(k.screen->grid()->rowCount(), 3);
    EXPECT_EQ(k.screen->selectedRecord(), nut); // the new item is selected
    // The counter runs on through the test: the add, the change and the delete each save once,
    // giving 1, 2 and 3.
    EXPECT_EQ(k.window.saves, 1);

    k.screen->grid()->selectRow(rowOf(k.screen, "BOLT"));
    // The actions follow the selection only after the pending updates have run, so they are
    // settled before one is triggered.
    settle();
    k.onDialog<TEditItemForm>([&](TEditItemForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Change item details"));
        // The code is fixed once the item exists; the other details stay open to change.
        EXPECT_FALSE(f.eCode()->isEnabled());
        EXPECT_EQ(f.ceUnitPrice()->typedText(), QStringLiteral("1.20"));
        // The thousands comma is dropped and the missing digit filled in: "1,234.5" becomes 123450
        // cents, which the grid shows as $1,234.50.
        f.ceUnitPrice()->setText(QStringLiteral("1,234.5"));
        f.meDescription()->setPlainText(QStringLiteral("Hex bolt\nzinc plated"));
        f.okButton()->click();
        return f.result();
    });
    k.screen->acEditItem()->trigger();
    settle();
    EXPECT_EQ(k.bolt->Unit_Price, 123450);
    EXPECT_EQ(k.bolt->Code.text(), QStringLiteral("BOLT"));
    const int boltRow = rowOf(k.screen, "BOLT");
    EXPECT_EQ(k.screen->grid()->item(boltRow, 1)->text(), QStringLiteral("$1,234.50"));
    EXPECT_EQ(k.screen->grid()->item(boltRow, 5)->text(), QStringLiteral("Hex bolt\nzinc plated"));
    // The two-line description must make its row taller than that of NUT, whose description has
    // one line.
    EXPECT_GT(k.screen->grid()->rowHeight(boltRow), k.screen->grid()->rowHeight(rowOf(k.screen, "NUT")));
    EXPECT_EQ(k.window.saves, 2);

    k.screen->grid()->selectRow(rowOf(k.screen, "NUT"));
    settle();
    EXPECT_EQ(k.screen->acDeleteItem()->text(), QStringLiteral("Delete item(s)"));
    // The question is asked during trigger(), so its answer is queued before.
    k.answers.pushAnswer(mrYes);
    k.screen->acDeleteItem()->trigger();
    settle();
    ASSERT_EQ(k.answers.messages.size(), 1);
    EXPECT_EQ(k.answers.messages[0].caption, QStringLiteral("Delete item?"));
    EXPECT_EQ(k.answers.messages[0].text, QStringLiteral("Are you sure you want to delete \"Hex nut\""));
    EXPECT_EQ(k.answers.messages[0].buttons[0].caption, QStringLiteral("Delete Item"));
    // No is the default, so confirming without choosing keeps the item.
    EXPECT_EQ(k.answers.messages[0].defaultResult, mrNo);
    EXPECT_FALSE(k.system.Items().FindByCode(QStringLiteral("NUT")));
    EXPECT_EQ(k.screen->grid()->rowCount(), 2);
    EXPECT_EQ(k.window.saves, 3);
}

TEST(ItemScreen, FailingDialogStaysOpenWithItsHint)
{
    Items k;
    QString hint;
    int result = -1;
    k.onDialog<TEditItemForm>([&](TEditItemForm& f) {
        QTest::keyClicks(f.eCode(), QStringLiteral("BOLT"));
        f.okButton()->click();
        // After a refused OK the result is still mrNone, meaning the dialog has not closed, and
        // the same handler can go on to try other input.
        result = f.result();
        hint = f.msgHint()->text();
        // BIG is a free code, so the check gets past the code and reaches the price, which is one
        // cent above the limit.
        f.eCode()->setText(QStringLiteral("BIG"));
        f.ceUnitPrice()->setText(QStringLiteral("10000000.00"));
        f.okButton()->click();
        EXPECT_EQ(f.msgHint()->text(), QStringLiteral("Please enter a price of $9999999.99 or less"));
        f.SetTaxable(false);
        // isVisibleTo asks whether the box would show if the dialog did, which gives an answer
        // even when the dialog itself is not on screen.
        EXPECT_FALSE(f.cbTaxCategories()->isVisibleTo(&f));
        return int(mrCancel);
    });
    EXPECT_EQ(AddItem(k.system, &k.window), nullptr);
    EXPECT_EQ(result, mrNone);
    EXPECT_EQ(hint, QStringLiteral("There is already an item with this code"));
    EXPECT_EQ(k.system.Items().Count(), 2);
}

TEST(ItemScreen, ItemsInUseAreNeverDeleted)
{
    Items k;
    TCustomer* smith = k.addCustomer("SMITH", "Smith");
    Invoice_Header_Rec* invoice = k.addInvoice(smith->Rec.LRN, "BOLT", k.g->LRN);
    // The invoice names BOLT by its code; the message lets the open screen take the new use into
    // account.
    k.system.BroadcastMessage(WM_INVOICES_CHANGED, ckAdded, invoice);
    settle();

    k.screen->grid()->selectRow(rowOf(k.screen, "BOLT"));
    settle();
    EXPECT_FALSE(k.screen->acDeleteItem()->isEnabled());
    EXPECT_EQ(k.screen->acDeleteItem()->text(), QStringLiteral("Can't delete item(s) (Active)"));

    // SCREW is free, but one item in use is enough to block deleting the whole selection.
    selectRows(k.screen, {"BOLT", "SCREW"});
    settle();
    EXPECT_FALSE(k.screen->acDeleteItem()->isEnabled());
    EXPECT_FALSE(k.screen->acEditItem()->isEnabled()); // several
    EXPECT_EQ(k.screen->rowSelection(), ssSeveral);

    // A shortcut that runs before the idle update saw the new selection.
    k.screen->grid()->selectRow(rowOf(k.screen, "SCREW"));
    settle();
    ASSERT_TRUE(k.screen->acDeleteItem()->isEnabled());
    // There is deliberately no settle() here: the action is still enabled from SCREW. The delete
    // must look at the selection again by itself and stop before asking anything.
    k.screen->grid()->selectRow(rowOf(k.screen, "BOLT"));
    k.screen->DeleteItemExecute();
    EXPECT_TRUE(k.answers.messages.isEmpty());
    EXPECT_TRUE(k.system.Items().FindByCode(QStringLiteral("BOLT")));
}

TEST(ItemScreen, AnItemUsedOnlyOnACreditNoteIsInUse)
{
    Items k;
    Item_Rec* nail = k.addItem("NAIL", "Flat head nail", 5, k.g->LRN);
    TCustomer* smith = k.addCustomer("SMITH", "Smith");
    auto note = New_Credit_Note_Header_Rec();
    note->Customer = smith->Rec.LRN;
    note->Date = test::d(1, 3, 2024);
    auto line = New_Credit_Note_Detail_Rec();
    // This code is the only thing that ties the credit note to the item; no invoice exists in this
    // test.
    line->Item_Code.setText(QStringLiteral("SCREW"));
    line->Tax_Group = k.g->LRN;
    AddCreditNoteLine(*note, std::move(line));
    // The plain pointer is taken before the move, which leaves note empty. The store owns the
    // record from then on, and the broadcast still needs its address.
    Credit_Note_Header_Rec* credited = note.get();
    k.system.CreditNotes().Add(std::move(note));
    k.system.BroadcastMessage(WM_ITEMS_CHANGED, ckAdded, nail);
    k.system.BroadcastMessage(WM_CREDIT_NOTES_CHANGED, ckAdded, credited);
    settle();

    // Alone and among others the item cannot be deleted.
    k.screen->grid()->selectRow(rowOf(k.screen, "SCREW"));
    settle();
    EXPECT_FALSE(k.screen->acDeleteItem()->isEnabled());
    EXPECT_EQ(k.screen->acDeleteItem()->text(), QStringLiteral("Can't delete item(s) (Active)"));
    selectRows(k.screen, {"NAIL", "SCREW"});
    settle();
    EXPECT_FALSE(k.screen->acDeleteItem()->isEnabled());
    // Called directly, past the disabled action, so the refusal comes from the method itself.
    k.screen->DeleteItemExecute();
    EXPECT_TRUE(k.answers.messages.isEmpty());

    // The unused item goes; the credited one stays.
    k.screen->grid()->selectRow(rowOf(k.screen, "NAIL"));
    settle();
    ASSERT_TRUE(k.screen->acDeleteItem()->isEnabled());
    k.answers.pushAnswer(mrYes);
    k.screen->DeleteItemExecute();
    settle();
    EXPECT_FALSE(k.system.Items().FindByCode(QStringLiteral("NAIL")));
    EXPECT_TRUE(k.system.Items().FindByCode(QStringLiteral("SCREW")));
    // One save for deleting NAIL; the refused attempt before it saved nothing.
    EXPECT_EQ(k.window.saves, 1);
}

TEST(ItemScreen, PricesSortOnTheExactAmounts)
{
    MasterData k;
    // As single floats all three are 1,000,000,000 cents.
    k.addItem("C", "c", 999999999);
    // Floats near this size are 64 apart, so the three prices would tie. The codes are chosen so
    // that neither the order of adding (C, A, B) nor the order of codes (A, B, C) matches the
    // order by price (B, A, C).
    k.addItem("A", "a", 999999998);
    k.addItem("B", "b", 999999997);
    auto* screen = k.show<TItemForm>("ItemForm");
    // Emitting the header's signal stands for a click: the first sorts upwards, the second on the
    // same column reverses it.
    screen->grid()->horizontalHeader()->sectionClicked(1);
    QStringList order;
    for (int row = 0; row < 3; ++row)
        order << screen->grid()->item(row, 0)->text();
    EXPECT_EQ(order, (QStringList{"B", "A", "C"}));
    screen->grid()->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(screen->grid()->item(0, 0)->text(), QStringLiteral("C"));
}

TEST(ItemScreen, UkCompanySaysVat)
{
    MasterData k(CountryUnitedKingdom, "Thames Joinery Ltd");
    const Tax_Rec* s = k.addTax("S", "Standard", 20000);
    k.addItem("DOOR", "Oak door", 25000, s->LRN);
    auto* screen = k.show<TItemForm>("ItemForm");
    EXPECT_EQ(screen->grid()->horizontalHeaderItem(3)->text(), QStringLiteral("VAT"));
    EXPECT_EQ(screen->grid()->item(0, 1)->text(), QStringLiteral("\u00A3" "250.00"));
    QString hint;
    k.onDialog<TEditItemForm>([&](TEditItemForm& f) {
        EXPECT_EQ(f.lcTaxCategory()->text(), QStringLiteral("VAT C&ategory:"));
        f.eCode()->setText(QStringLiteral("FRAME"));
        // Zero means no category. The item is still taxable, as new items are by default, so OK
        // must be refused, with VAT in place of GST in the message.
        f.SelectTaxCategory(0);
        f.okButton()->click();
        hint = f.msgHint()->text();
        return int(mrCancel);
    });
    (void)AddItem(k.system, &k.window);
    EXPECT_EQ(hint, QStringLiteral("You must enter a VAT category for taxable items"));
}

// Reports and labels appear once something offers them, and labels go to
// the selected items, or to every item when none is selected.
class OfferedOutput : public MasterDataOutput
{
public:
    // One list of item codes for each call, so both the number of print runs and their contents
    // can be checked.
    QList<QStringList> labels;
    QList<MasterDataReport> printed;
    bool Offers(MasterDataReport) const override { return true; }
    // Only one of the label kinds is offered, which lets the test see that the barcode action
    // stays hidden while the other shows.
    bool OffersLabels(ItemLabelKind kind) const override { return kind == ItemLabelKind::Label; }
    void Print(MasterDataReport report) override { printed << report; }
    void PrintLabels(ItemLabelKind, const TItemView& items) override
    {
        QStringList codes;
        for (const Item_Rec* item : items)
            codes << item->Code.text();
        labels << codes;
    }
};

TEST(ItemScreen, OfferedReportsAndLabels)
{
    OfferedOutput output;
    // Installed before the screen is built. Locals are destroyed in reverse order, so the screen
    // goes first, then the installation, and the output it refers to last.
    ServiceInstall<MasterDataOutput> install(output);
    Items k;
    EXPECT_TRUE(k.screen->acPriceList()->isVisible());
    EXPECT_TRUE(k.screen->acItemLabels()->isVisible());
    EXPECT_FALSE(k.screen->acBarcodeLabels()->isVisible());
    k.screen->grid()->selectRow(rowOf(k.screen, "SCREW"));
    settle();
    k.screen->LabelsExecute(false);
    k.screen->grid()->clearSelection();
    settle();
    k.screen->LabelsExecute(false);
    ASSERT_EQ(output.labels.size(), 2);
    EXPECT_EQ(output.labels[0], QStringList{"SCREW"});
    EXPECT_EQ(output.labels[1], (QStringList{"BOLT", "SCREW"}));
}

TEST(ItemDialog, AHeldEnterNeverConfirmsIt)
{
    // The Enter that opened the dialog from the grid may still be held down:
    // its repeats reach the dialog, a fresh press saves. (No screen is shown:
    // its own Enter short-cut would take the key in a test, where the dialog
    // never becomes the active window.)
    MasterData k;
    bool afterRepeat = true;
    k.onDialog<TEditItemForm>([&](TEditItemForm& f) {
        // The dialog must really be shown, because whether it is still visible is the proof that
        // the repeated key did not close it.
        f.show();
        f.eCode()->setText(QStringLiteral("NUT"));
        // There is no tax category in this company, so a taxable item would be refused and the
        // fresh Enter could not save.
        f.SetTaxable(false);
        // The last argument marks the key press as an automatic repeat; the keyClick below sends
        // one without that mark.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(f.eCode(), &repeat);
        afterRepeat = f.isVisible();
        QTest::keyClick(f.eCode(), Qt::Key_Return);
        return f.result();
    });
    EXPECT_TRUE(AddItem(k.system, &k.window));
    EXPECT_TRUE(afterRepeat);
}

TEST(ItemDialog, InsertOnTheCategoryListAddsACategory)
{
    MasterData k;
    k.addTax("G", "Goods and services", 10000);
    qint32 chosen = 0;
    k.onDialog<TEditItemForm>([&](TEditItemForm& f) {
        // The second handler is registered inside the first because the category dialog opens on
        // top of the item dialog that is still running.
        k.onDialog<TEditTaxCategoryForm>([](TEditTaxCategoryForm& d) {
            d.eCode()->setText(QStringLiteral("L"));
            d.eDesc()->setText(QStringLiteral("Luxury"));
            d.ceRate()->setText(QStringLiteral("33"));
            d.okButton()->click();
            return d.result();
        });
        QTest::keyClick(f.cbTaxCategories(), Qt::Key_Insert);
        chosen = f.SelectedTaxCategory();
        // G and the new L make two, so the list holds one entry besides the categories.
        EXPECT_EQ(f.cbTaxCategories()->count(), 3);
        return int(mrCancel);
    });
    // Cancelling the item does not take back the category: it was saved by its own dialog, with
    // the typed 33 stored as 33000.
    EXPECT_FALSE(AddItem(k.system, &k.window));
    const Tax_Rec* luxury = k.system.TaxCategories().FindByCode(QStringLiteral("L"));
    ASSERT_TRUE(luxury);
    EXPECT_EQ(chosen, luxury->LRN);
    EXPECT_EQ(luxury->Rate, 33000);
}

} // namespace
} // namespace qm
