/*
 * Lists the items in a grid, keeps the task pane's actions in step with the selection, and carries
 * those actions out on the item list. An add, edit or delete goes round as WM_ITEMS_CHANGED, which
 * HandleMessage passes to the grid manager, while WM_SELECT_ITEM, posted after an add or delete,
 * picks the row to select. SelectionChanged stores the single selected record and the row state,
 * and UpdateTasks enables the actions from these. Rows refer to items by untyped pointers, so the
 * selected record has to be dropped before its item is freed.
 */
#include "masterdata/item_form.h"

#include "frame/grid_manager.h"
#include "frame/help.h"
#include "frame/master_data_output.h"
#include "frame/shared_dialogs.h"
#include "frame/task_pane.h"
#include "masterdata/item_dialog.h"
#include "masterdata/item_rules.h"
#include "settings/debug_trace.h"
#include "store/document_rules.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <limits>

namespace qm {

namespace {

constexpr int kItemHelp = 85;
constexpr int kItemEditHelp = 24;

// The list form hands records round as untyped pointers. The cast is valid because the grid
// manager is built over system().Items(), so its records are items. Null stays null, which fillRow
// and EditItemExecute test for.
const Item_Rec* asItem(const void* record)
{
    return static_cast<const Item_Rec*>(record);
}

} // namespace

// The order matters: the actions exist before the task pane and showOfferedOutput use them, and
// SetupGrid makes the columns before the manager gets a callback that writes into them.
TItemForm::TItemForm(QWidget* parent) : TMasterListForm(parent)
{
    setObjectName(QStringLiteral("ItemForm"));
    DebugMsg(QStringLiteral("TItemForm.FormCreate"));
    SetHelpContext(this, kItemHelp);

    acAddItem_ = MakeAction(QStringLiteral("acAddItem"), QStringLiteral("&Add a new item"), {QKeySequence(Qt::Key_Insert)});
    acEditItem_ = MakeAction(QStringLiteral("acEditItem"), QStringLiteral("&Change this item"),
                             {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    acDeleteItem_ = MakeAction(QStringLiteral("acDeleteItem"), QStringLiteral("&Delete item(s)"), {QKeySequence(Qt::Key_Delete)});
    acLearn_ = MakeAction(QStringLiteral("acLearn"), QStringLiteral("&Learn about items"), {QKeySequence(Qt::Key_F1)});
    acSalesReport_ = MakeAction(QStringLiteral("acSalesReport"), QStringLiteral("Print item sales report"));
    acPriceList_ = MakeAction(QStringLiteral("acPriceList"), QStringLiteral("Print price list"));
    acItemLabels_ = MakeAction(QStringLiteral("acItemLabels"), QStringLiteral("Print item label(s)"));
    acBarcodeLabels_ = MakeAction(QStringLiteral("acBarcodeLabels"), QStringLiteral("Print bar code label(s)"));
    acSelectAll_ = MakeAction(QStringLiteral("acSelectAll"), QStringLiteral("Select all items"), {QKeySequence(Qt::CTRL | Qt::Key_A)});

    THyGroupBar* tasks = gbTasks();
    const int maintain = tasks->addGroup(QStringLiteral("Maintain Items"));
    tasks->addItem(maintain, acAddItem_);
    tasks->addItem(maintain, acEditItem_);
    tasks->addItem(maintain, acDeleteItem_);
    tasks->addSeparator(maintain);
    tasks->addItem(maintain, acSelectAll_);
    tasks->addSeparator(maintain);
    tasks->addItem(maintain, acLearn_);
    const int reports = tasks->addGroup(QStringLiteral("Reports"));
    tasks->addItem(reports, acSalesReport_);
    tasks->addItem(reports, acPriceList_);
    tasks->addSeparator(reports);
    tasks->addItem(reports, acItemLabels_);
    tasks->addItem(reports, acBarcodeLabels_);

    connect(acAddItem_, &QAction::triggered, this, [this] { Guarded([this] { AddItemExecute(); }); });
    connect(acEditItem_, &QAction::triggered, this, [this] { Guarded([this] { EditItemExecute(); }); });
    connect(acDeleteItem_, &QAction::triggered, this, [this] { Guarded([this] { DeleteItemExecute(); }); });
    connect(acSelectAll_, &QAction::triggered, this, [this] { Guarded([this] { SelectAllExecute(); }); });
    connect(acLearn_, &QAction::triggered, this, [] { ShowHelpContext(kItemHelp); });
    connect(acSalesReport_, &QAction::triggered, this, [] {
        Guarded([] { service<MasterDataOutput>().Print(MasterDataReport::ItemSales); });
    });
    connect(acPriceList_, &QAction::triggered, this, [] {
        Guarded([] { service<MasterDataOutput>().Print(MasterDataReport::PriceList); });
    });
    connect(acItemLabels_, &QAction::triggered, this, [this] { Guarded([this] { LabelsExecute(false); }); });
    connect(acBarcodeLabels_, &QAction::triggered, this, [this] { Guarded([this] { LabelsExecute(true); }); });

    SetupGrid(ItemColumnHeaders(system().Company()), true);
    // The tax categories are fetched at each comparison because the tax column shows a code looked
    // up there, not a text held by the item.
    SetRecordOrder([this](const void* a, const void* b, int column) {
        return CompareItemsByColumn(system().TaxCategories(), *asItem(a), *asItem(b), column);
    });
    SetFirstControl(grid());
    // A row without a record is ignored. EditItemExecute is not told the row; it works on the
    // selected record.
    connect(grid(), &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (RecordOfRow(row))
            Guarded([this] { EditItemExecute(); });
    });

    // Set before the rows are filled, which may widen the price column.
    grid()->setColumnWidth(0, 80);
    grid()->setColumnWidth(1, 130);
    // The predicate returns true for every record, so no item is held back. Rows are drawn through
    // fillRow, which looks its record up by row number.
    gridManager_ = std::make_unique<TGridManager>(
        grid(), [](const void*) { return true; }, [this](int row) { fillRow(row); }, &system().Items());
    // The base form gets a plain pointer; gridManager_ stays the owner.
    SetManager(gridManager_.get());
    updateColumns();
    updateTitle();
    showOfferedOutput();
    InvalidateSelection();
}

// Defaulted here, where grid_manager.h is included, because the unique_ptr member needs the
// complete TGridManager to delete it.
TItemForm::~TItemForm() = default;

bool TItemForm::ReleaseOnHide() const
{
    return TestingSwitch();
}

QString TItemForm::EntityName(bool capitalise, bool plural) const
{
    return EntityNameText(QStringLiteral("item"), capitalise, plural);
}

// A row without a record is left as it is. The price column is fitted before the row height, so
// the height is worked out with the final column width.
void TItemForm::fillRow(int row)
{
    const Item_Rec* item = asItem(RecordOfRow(row));
    if (!item)
        return;
    // The last argument is a bit mask with only bit 1 set (value 2), the index of the price
    // column.
    FillRowCells(row, ItemRowTexts(system().Company(), system().TaxCategories(), *item), 1u << 1);
    fitPriceColumn(item->Unit_Price);
    FitRowHeight(row);
}

// Prices are compared without their sign: after 400, a price of -500 counts as 500 and is
// measured. The lowest Money value has no positive counterpart, and negating it would overflow, so
// the highest value stands in for it.
void TItemForm::fitPriceColumn(Money price)
{
    // Only a price larger than every one before is measured, so filling a
    // long list measures a few texts, not one a row.
    const Money magnitude = price >= 0 ? price : price == std::numeric_limits<Money>::min()
                                                     ? std::numeric_limits<Money>::max()
                                                     : -price;
    if (magnitude <= widestPrice_)
        return;
    // Recorded even if the column turns out wide enough, so the same or a smaller amount is not
    // measured again.
    widestPrice_ = magnitude;
    const QFontMetrics metrics = grid()->fontMetrics();
    // The cell's text margins each side, and the grid line.
    const int pad = 2 * (grid()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid()) + 1) + 4;
    // Both signs are measured, since a negative amount may be written wider than a positive one.
    // The format arguments and the trimming have to match those in ItemRowTexts, or the width
    // would be fitted to another text than the cell shows.
    int width = 0;
    for (Money shown : {magnitude, Money(-magnitude)})
        width = std::max(width, metrics.horizontalAdvance(FormatMoney(system().Company(), MoneyMask, true, shown, true).trimmed()) + pad);
    // The column only grows here, so a width the user has dragged wider is kept.
    if (width > grid()->columnWidth(1))
        grid()->setColumnWidth(1, width);
}

void TItemForm::updateTitle()
{
    SetTitle(ScreenTitle(system().Company().Company_Name.text(), EntityName(true, true)));
}

// Column numbers follow the order of ItemColumnHeaders: 3 is the tax code and 4 the chart code.
// Both depend on company settings, so this runs again when the form is shown and after either
// company message.
void TItemForm::updateColumns()
{
    const bool chart = system().Company().Use_Chart_of_Accounts;
    grid()->setColumnHidden(4, !chart);
    if (chart)
        grid()->setColumnWidth(4, 80);
    if (QTableWidgetItem* header = grid()->horizontalHeaderItem(3))
        header->setText(system().TaxName());
}

// Decides what is visible, while UpdateTasks decides what is enabled. The learn action is the
// exception: it depends on the help being there and not on the selection, so it is enabled here.
void TItemForm::showOfferedOutput()
{
    acSalesReport_->setVisible(MasterDataOutputOffers(MasterDataReport::ItemSales));
    acPriceList_->setVisible(MasterDataOutputOffers(MasterDataReport::PriceList));
    acItemLabels_->setVisible(MasterDataOutputOffersLabels(ItemLabelKind::Label));
    acBarcodeLabels_->setVisible(MasterDataOutputOffersLabels(ItemLabelKind::BarCode));
    acLearn_->setEnabled(HelpAvailable());
}

// Reduces the selection to three facts: how many rows count (none, one, several), which record is
// the single one, and whether one of the items is in use. A single used item blocks the delete
// action for the whole selection.
void TItemForm::SelectionChanged()
{
    const QList<const void*> records = CountedRecords();
    // One scan of the documents answers for the whole selection.
    const bool used = SelectionInUse(records, [&] {
        // One item needs only its own code looked up. For several, the codes in use are collected
        // once and each selected code is tested against that set.
        if (records.size() == 1)
            return ItemCodeInUse(system(), asItem(records.first())->Code.text());
        const QSet<QByteArray> codes = ItemCodesInUse(system());
        return std::any_of(records.begin(), records.end(),
                           [&](const void* r) { return codes.contains(asItem(r)->Code.bytes()); });
    });
    // Each index gets the same answer. With three items of which one is used, the scan ends as
    // state 2 and not free, and no single record is kept.
    const SelectionScan scan = ScanSelection(int(records.size()), [used](int) { return used; });
    // The remembered index is valid only in state 1; in state 2 it is -1 and must not be used to
    // index the list.
    SetSelectedRecord(scan.state == 1 ? records[scan.remembered] : nullptr);
    const ActionState state = ItemDeleteAction(scan);
    acDeleteItem_->setEnabled(state.enabled);
    acDeleteItem_->setText(state.caption);
    SetRowSelection(scan.state);
}

// Labels can be printed for one or more rows, but editing needs exactly one.
void TItemForm::UpdateTasks()
{
    const quint8 state = rowSelection();
    acItemLabels_->setEnabled(state != ssNone);
    acBarcodeLabels_->setEnabled(state != ssNone);
    acEditItem_->setEnabled(state == ssOne);
    const bool one = selectedRecord() != nullptr;
    acSalesReport_->setEnabled(one);
    acPriceList_->setEnabled(one);
    acSelectAll_->setEnabled(one);
    showOfferedOutput();
}

void TItemForm::FormShow()
{
    TMasterListForm::FormShow();
    grid()->setFocus();
    // A selection that is already there is kept and only scanned again. Otherwise the posted -1,
    // which matches no record number, makes selectItem take the first row.
    if (rowSelection() != ssNone)
        InvalidateSelection();
    else
        PostProgramMessage(this, WM_SELECT_ITEM, quint32(-1));
    updateColumns();
    showOfferedOutput();
}

void TItemForm::AddItemExecute()
{
    // The flag is shared with EditItemExecute, so neither can start while the other's dialog is
    // open, for example by a shortcut.
    if (busy_)
        return;
    busy_ = true;
    // Clears the flag on every way out, including the return after a cancel and an exception from
    // the dialog.
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{busy_};
    const Item_Rec* item = AddItem(system(), this);
    if (!item)
        return;
    // The refresh goes out first, so that the new item has its row by the time the posted message
    // looks for its record number. Saving is left to the caller by AddItem and is asked for here.
    system().BroadcastMessage(WM_ITEMS_CHANGED, ckRefresh, nullptr);
    PostProgramMessage(this, WM_SELECT_ITEM, quint32(item->LRN));
    PostSaveData();
    grid()->setFocus();
}

void TItemForm::EditItemExecute()
{
    if (busy_)
        return;
    // A shortcut may arrive before the idle update, so the selected record is brought up to date
    // before it is read.
    UpdateActionsNow();
    const int row = grid()->currentRow();
    // The const is cast away because the dialog writes its values back into this same record.
    auto* item = const_cast<Item_Rec*>(asItem(selectedRecord()));
    if (!item || !RecordOfRow(row))
        return;
    busy_ = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{busy_};
    EditInDialog<TEditItemForm>(*item, kItemEditHelp, WM_ITEMS_CHANGED);
}

void TItemForm::DeleteItemExecute()
{
    // The rule is checked on the rows selected now: a shortcut may come
    // before the idle update has caught up with the selection.
    UpdateActionsNow();
    if (!acDeleteItem_->isEnabled())
        return;
    QList<const Item_Rec*> items;
    for (const void* record : CountedRecords())
        items << asItem(record);
    if (items.isEmpty())
        return;
    const DeleteQuestion question = ItemDeleteQuestion(items);
    if (!AskYesNoCustom(question.caption, question.text, question.confirm, question.cancel, mrNo))
        return;
    // The codes in use are collected again after the question is answered, so an item that has
    // come into use since the last scan is kept.
    const QList<const Item_Rec*> going = DeletableItems(items, ItemCodesInUse(system()));
    // Dropped before the loop, so the form holds no pointer to an item that is about to be freed.
    SetSelectedRecord(nullptr);
    for (const Item_Rec* item : going) {
        // The broadcast comes before the free: receivers compare the pointer with their own and
        // need the item to exist while they let go of it.
        system().BroadcastMessage(WM_ITEMS_CHANGED, ckDeleted, const_cast<Item_Rec*>(item));
        system().Items().DeleteAndFree(item);
    }
    grid()->clearSelection();
    PostProgramMessage(this, WM_SELECT_ITEM, quint32(-1));
    PostSaveData();
}

void TItemForm::SelectAllExecute()
{
    grid()->selectAll();
    InvalidateSelection();
}

void TItemForm::LabelsExecute(bool barCodes)
{
    const ItemLabelKind kind = barCodes ? ItemLabelKind::BarCode : ItemLabelKind::Label;
    if (!MasterDataOutputOffersLabels(kind))
        return;
    TItemView items;
    const QList<const void*> selected = CountedRecords();
    // Without a selection the labels cover the whole item list; otherwise just the selected items.
    if (selected.isEmpty()) {
        for (Item_Rec* item : system().Items())
            items.Add(item);
    } else {
        for (const void* record : selected)
            items.Add(const_cast<Item_Rec*>(asItem(record)));
    }
    if (items.isEmpty())
        return;
    service<MasterDataOutput>().PrintLabels(kind, items);
}

void TItemForm::selectItem(qint32 lrn)
{
    grid()->clearSelection();
    // A record number of 0 or less is not searched for. That case and a number no row holds both
    // give -1 and fall back to the first row; in an empty grid the row stays -1.
    int row = lrn > 0 ? FindRow([lrn](const void* r) { return asItem(r)->LRN == lrn; }) : -1;
    if (row < 0 && RecordOfRow(0))
        row = 0;
    // Runs after SelectOnlyRow, even if that throws, so the selection is scanned and the rows are
    // fitted in their final state.
    struct Finally
    {
        TItemForm* form;
        ~Finally()
        {
            form->InvalidateSelection();
            form->FitRowHeights();
        }
    } finally{this};
    SelectOnlyRow(row);
}

bool TItemForm::HandleMessage(ProgramMessage& message)
{
    switch (message.number()) {
    case WM_ITEMS_CHANGED:
        // Only the pointer is compared, and it is dropped before the grid manager handles the
        // deletion and the selection is scanned again.
        if (message.kind() == ckDeleted && message.data() == selectedRecord())
            SetSelectedRecord(nullptr);
        gridManager_->HandleMessage(message);
        InvalidateSelection();
        return true;
    case WM_SELECT_ITEM:
        // The number travels unsigned: quint32(-1) is 4294967295, and the cast back to qint32
        // makes it -1 again.
        selectItem(qint32(message.wParam()));
        return true;
    case WM_COMPANY_CHANGED:
        // The selected record is let go before the rows are rebuilt, since it may belong to the
        // list shown until now.
        SetSelectedRecord(nullptr);
        gridManager_->Refresh();
        updateTitle();
        updateColumns();
        InvalidateSelection();
        return true;
    case WM_COMPANY_DETAILS_CHANGED:
        updateColumns();
        updateTitle();
        return true;
    default:
        return TMasterListForm::HandleMessage(message);
    }
}

} // namespace qm
