/*
 * Runs the tax-category list: a grid over the company's categories, a task pane of actions, and
 * the changes those actions make to the store. A change goes out as a program message, and
 * HandleMessage turns messages into grid updates, new captions and a new selected row.
 * SelectionChanged works out the selected record and which actions are open; it runs some time
 * after the selection is marked stale, so handlers that depend on it call UpdateActionsNow first.
 * The wording and the decisions on deleting and making default come from the tax rules.
 */
#include "masterdata/tax_form.h"

#include "core/compare.h"
#include "frame/grid_manager.h"
#include "frame/help.h"
#include "frame/master_data_output.h"
#include "frame/shared_dialogs.h"
#include "frame/task_pane.h"
#include "masterdata/tax_dialog.h"
#include "masterdata/tax_rules.h"
#include "settings/debug_trace.h"
#include "store/document_rules.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace qm {

namespace {

constexpr int kTaxHelp = 82;
constexpr int kTaxEditHelp = 25;

// The list base passes records as untyped pointers. The cast holds because the grid manager of
// this screen is built on TaxCategories() alone.
const Tax_Rec* asCategory(const void* record)
{
    return static_cast<const Tax_Rec*>(record);
}

// Ties are settled by code, so two categories at the same rate still have a fixed order. Column 0
// has no case of its own: c stays 0 and the code comparison decides.
int compareCategories(const Tax_Rec& a, const Tax_Rec& b, int column)
{
    int c = 0;
    switch (column) {
    case 1:
        c = CompareInt64(a.Rate, b.Rate);
        break;
    case 2:
        c = CompareShortStr(a.Description, b.Description);
        break;
    case 3:
        c = CompareShortStr(a.Account_Code, b.Account_Code);
        break;
    default:
        break;
    }
    return c != 0 ? c : CompareShortStr(a.Code, b.Code);
}

} // namespace

// The actions start without texts because their wording depends on the company's tax word.
// updateCaptions can run only when the actions and group_ exist, and the grid has its columns
// before the manager that fills its rows is made.
TTaxForm::TTaxForm(QWidget* parent) : TMasterListForm(parent)
{
    setObjectName(QStringLiteral("TaxForm"));
    DebugMsg(QStringLiteral("TTaxForm.FormCreate"));
    SetHelpContext(this, kTaxHelp);

    acAddItem_ = MakeAction(QStringLiteral("acAddItem"), QString(), {QKeySequence(Qt::Key_Insert)});
    // Qt tells the main Return key from the keypad's Enter, so both are bound.
    acEditItem_ = MakeAction(QStringLiteral("acEditItem"), QString(),
                             {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    acDeleteItem_ = MakeAction(QStringLiteral("acDeleteItem"), QString(), {QKeySequence(Qt::Key_Delete)});
    acSetDefault_ = MakeAction(QStringLiteral("acSetDefault"), QString());
    acSelectAll_ = MakeAction(QStringLiteral("acSelectAll"), QString(), {QKeySequence(Qt::CTRL | Qt::Key_A)});
    acLearn_ = MakeAction(QStringLiteral("acLearn"), QString());
    acPrint_ = MakeAction(QStringLiteral("acPrint"), QString());

    THyGroupBar* tasks = gbTasks();
    // This caption stands only until updateCaptions, further down, puts in the company's own tax
    // word.
    group_ = tasks->addGroup(QStringLiteral("GST Categories"));
    tasks->addItem(group_, acAddItem_);
    tasks->addItem(group_, acEditItem_);
    tasks->addItem(group_, acDeleteItem_);
    tasks->addItem(group_, acSetDefault_);
    tasks->addSeparator(group_);
    tasks->addItem(group_, acSelectAll_);
    tasks->addSeparator(group_);
    tasks->addItem(group_, acLearn_);
    const int reports = tasks->addGroup(QStringLiteral("Reports"));
    tasks->addItem(reports, acPrint_);

    connect(acAddItem_, &QAction::triggered, this, [this] { Guarded([this] { AddItemExecute(); }); });
    connect(acEditItem_, &QAction::triggered, this, [this] { Guarded([this] { EditItemExecute(); }); });
    connect(acDeleteItem_, &QAction::triggered, this, [this] { Guarded([this] { DeleteItemExecute(); }); });
    connect(acSetDefault_, &QAction::triggered, this, [this] { Guarded([this] { SetDefaultExecute(); }); });
    connect(acSelectAll_, &QAction::triggered, this, [this] { Guarded([this] { SelectAllExecute(); }); });
    connect(acLearn_, &QAction::triggered, this, [] { ShowHelpContext(kTaxHelp); });
    connect(acPrint_, &QAction::triggered, this, [] {
        Guarded([] { service<MasterDataOutput>().Print(MasterDataReport::TaxCategoryList); });
    });

    SetupGrid({QStringLiteral("Code"), QStringLiteral("Rate"), QStringLiteral("Description"), QStringLiteral("Chart Code")},
              true);
    // The column number is the position in the SetupGrid list above, so moving a heading there
    // means changing the cases in compareCategories, fillRow's mask and updateColumns too.
    SetRecordOrder([](const void* a, const void* b, int column) {
        return compareCategories(*asCategory(a), *asCategory(b), column);
    });
    QHeaderView* header = grid()->horizontalHeader();
    // The description takes the spare width; otherwise the chart code, as the last column, would
    // be stretched.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    grid()->setColumnWidth(0, 48);
    grid()->setColumnWidth(1, 87);
    grid()->setColumnWidth(2, 330);
    SetFirstControl(grid());
    connect(grid(), &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (RecordOfRow(row))
            Guarded([this] { EditItemExecute(); });
    });

    updateCaptions();
    // The predicate turns no record away, so the whole category list is shown.
    gridManager_ = std::make_unique<TGridManager>(
        grid(), [](const void*) { return true; }, [this](int row) { fillRow(row); }, &system().TaxCategories());
    SetManager(gridManager_.get());
    updateColumns();
    InvalidateSelection();
}

// Defaulted here, where grid_manager.h is included, because unique_ptr needs the complete
// TGridManager to delete it.
TTaxForm::~TTaxForm() = default;

QString TTaxForm::groupCaption() const
{
    return gbTasks()->groupCaption(group_);
}

// The texts come from TaxRowTexts in the column order of SetupGrid. Bit 1 of the mask stands for
// column 1, the rate. The height is fitted last, once the cells hold their new texts.
void TTaxForm::fillRow(int row)
{
    const Tax_Rec* category = asCategory(RecordOfRow(row));
    if (!category)
        return;
    FillRowCells(row, TaxRowTexts(system().Company(), *category), 1u << 1);
    FitRowHeight(row);
}

// The tax word and the company name both belong to the open company, so this runs again when the
// company or its details change. The delete caption set here is the general one; SelectionChanged
// replaces it with wording that fits the selection.
void TTaxForm::updateCaptions()
{
    const TaxScreenCaptions c = TaxScreenCaptionsFor(system().TaxName(), system().Company().Company_Name.text());
    SetTitle(c.title);
    gbTasks()->setGroupCaption(group_, c.group);
    acAddItem_->setText(c.add);
    acEditItem_->setText(c.edit);
    acDeleteItem_->setText(c.remove);
    acLearn_->setText(c.learn);
    acPrint_->setText(c.print);
    acSelectAll_->setText(c.selectAll);
    acSetDefault_->setText(c.setDefault);
}

// Hiding the chart code rather than removing it keeps the column numbers the same for companies
// with and without a chart of accounts.
void TTaxForm::updateColumns()
{
    const bool chart = system().Company().Use_Chart_of_Accounts;
    grid()->setColumnHidden(3, !chart);
    if (chart)
        grid()->setColumnWidth(3, 80);
}

// Works from a state of 0 for no category, 1 for one and 2 for several. The selected record is set
// only in state 1 and is null otherwise, which is what editing, make-default and UpdateTasks go
// by.
void TTaxForm::SelectionChanged()
{
    const QList<const void*> records = CountedRecords();
    const bool used = SelectionInUse(records, [&] {
        // A single category is looked up by itself. For several, the set of used record numbers is
        // built once and each category is tested against it.
        if (records.size() == 1)
            return TaxCategoryInUse(system(), asCategory(records.first())->LRN);
        const QSet<qint32> lrns = TaxCategoriesInUse(system());
        return std::any_of(records.begin(), records.end(),
                           [&](const void* r) { return lrns.contains(asCategory(r)->LRN); });
    });
    // The in-use answer already covers the whole selection, so the scan is given the same one for
    // each index.
    const SelectionScan scan = ScanSelection(int(records.size()), [used](int) { return used; });
    TaxSelection selection;
    selection.state = scan.state;
    selection.inUse = !scan.free;
    // One default category among several is enough: with three selected and the default among
    // them, none of the three can be deleted.
    for (const void* record : records)
        selection.holdsDefault = selection.holdsDefault || IsDefaultCategory(system().Company(), *asCategory(record));
    const Tax_Rec* selected = scan.state == 1 ? asCategory(records[scan.remembered]) : nullptr;
    SetSelectedRecord(selected);
    const ActionState state = TaxDeleteAction(system().TaxName(), selection);
    acDeleteItem_->setEnabled(state.enabled);
    acDeleteItem_->setText(state.caption);
    acEditItem_->setEnabled(scan.state == 1);
    acSetDefault_->setEnabled(scan.state == 1 && TaxSetDefaultEnabled(system().Company(), selected));
    SetRowSelection(scan.state);
}

// With several categories selected there is no selected record, so printing and select-all are
// disabled then just as with none.
void TTaxForm::UpdateTasks()
{
    const bool one = selectedRecord() != nullptr;
    acPrint_->setVisible(MasterDataOutputOffers(MasterDataReport::TaxCategoryList));
    acPrint_->setEnabled(one);
    acSelectAll_->setEnabled(one);
    acLearn_->setEnabled(HelpAvailable());
}

// The chart setting is read again at each showing, and the selection is marked stale so that the
// actions are worked out afresh.
void TTaxForm::FormShow()
{
    TMasterListForm::FormShow();
    grid()->setFocus();
    updateColumns();
    InvalidateSelection();
}

void TTaxForm::FormHide()
{
    DebugMsg(QStringLiteral("TTaxForm.FormHide"));
    TMasterListForm::FormHide();
}

// The new row comes in through the broadcast AddTaxCategory makes. What is left is to select it,
// by a message that ends in selectCategory, and to have the data saved. A cancelled dialog gives
// -1 and changes nothing.
void TTaxForm::AddItemExecute()
{
    const qint32 lrn = AddTaxCategory(system(), this);
    if (lrn <= 0)
        return;
    PostProgramMessage(this, WM_SELECT_CATEGORY, quint32(lrn));
    PostSaveData();
}

void TTaxForm::EditItemExecute()
{
    UpdateActionsNow();
    // The list gives out const records, but the dialog changes this one in place. The current row
    // is tested as well, since it may hold no record while another row is still selected.
    auto* category = const_cast<Tax_Rec*>(asCategory(selectedRecord()));
    if (!category || !RecordOfRow(grid()->currentRow()))
        return;
    EditInDialog<TEditTaxCategoryForm>(*category, kTaxEditHelp, WM_TAX_CATEGORIES_CHANGED);
}

void TTaxForm::DeleteItemExecute()
{
    // Checked again on what is selected now: a shortcut may run before the
    // idle update has caught up with the selection.
    UpdateActionsNow();
    if (!acDeleteItem_->isEnabled())
        return;
    QList<const Tax_Rec*> categories;
    for (const void* record : CountedRecords())
        categories << asCategory(record);
    if (categories.isEmpty())
        return;
    const DeleteQuestion question = TaxDeleteQuestion(system().TaxName(), categories);
    if (!AskYesNoCustom(question.caption, question.text, question.confirm, question.cancel, mrNo))
        return;
    // The enabled action already meant that no selected category was in use or the default. Each
    // is tested again after the question, against a newly built in-use set, and one that fails is
    // left out while the others go.
    const QList<const Tax_Rec*> going = DeletableCategories(system().Company(), categories, TaxCategoriesInUse(system()));
    // The selected record may be among those freed below, so its pointer is dropped first.
    SetSelectedRecord(nullptr);
    for (const Tax_Rec* category : going) {
        // The broadcast has to come before the record is freed: its receivers get the pointer, and
        // the grid manager is among them.
        system().BroadcastMessage(WM_TAX_CATEGORIES_CHANGED, ckDeleted, const_cast<Tax_Rec*>(category));
        system().TaxCategories().DeleteAndFree(category);
    }
    // The -1 survives the trip through quint32: HandleMessage casts it back to qint32, and
    // selectCategory then takes the first row.
    PostProgramMessage(this, WM_SELECT_CATEGORY, quint32(-1));
    PostSaveData();
}

void TTaxForm::SetDefaultExecute()
{
    UpdateActionsNow();
    const Tax_Rec* category = asCategory(selectedRecord());
    if (!category || !TaxSetDefaultEnabled(system().Company(), category))
        return;
    system().Company().Default_GST_Code = category->Code;
    // Two rows change, the old default losing its mark and the new one gaining it, so the message
    // asks for a refresh and names no record.
    system().BroadcastMessage(WM_TAX_CATEGORIES_CHANGED, ckRefresh, nullptr);
    PostSaveData();
}

void TTaxForm::SelectAllExecute()
{
    grid()->selectAll();
    InvalidateSelection();
}

// Selects the category with this record number, or the first row when the number is not positive
// or is not in the grid. In an empty grid the row stays -1.
void TTaxForm::selectCategory(qint32 lrn)
{
    DebugMsg(QStringLiteral("TTaxForm.WMSelectCategory"));
    grid()->clearSelection();
    int row = lrn > 0 ? FindRow([lrn](const void* r) { return asCategory(r)->LRN == lrn; }) : -1;
    if (row < 0 && RecordOfRow(0))
        row = 0;
    // A destructor does the closing work so that row heights and action states are brought up to
    // date even if SelectOnlyRow throws.
    struct Finally
    {
        TTaxForm* form;
        ~Finally()
        {
            form->FitRowHeights();
            form->InvalidateSelection();
        }
    } finally{this};
    SelectOnlyRow(row);
}

// Returns true for the messages dealt with here and leaves the rest to the base class.
bool TTaxForm::HandleMessage(ProgramMessage& message)
{
    switch (message.number()) {
    case WM_TAX_CATEGORIES_CHANGED:
        DebugMsg(QStringLiteral("TTaxForm.WMTaxCategoriesChanged"));
        // The sender frees the record after this broadcast, so a selected record that is going
        // must be forgotten now. Only the addresses are compared.
        if (message.kind() == ckDeleted && message.data() == selectedRecord())
            SetSelectedRecord(nullptr);
        gridManager_->HandleMessage(message);
        InvalidateSelection();
        return true;
    case WM_SELECT_CATEGORY:
        selectCategory(qint32(message.wParam()));
        return true;
    case WM_COMPANY_CHANGED:
        // The old pointer is dropped before the grid is refreshed, as it may belong to the company
        // that was just left.
        SetSelectedRecord(nullptr);
        gridManager_->Refresh();
        updateCaptions();
        updateColumns();
        InvalidateSelection();
        return true;
    // Company details bear on the name, the tax word and the chart column; the rows are not
    // reloaded.
    case WM_COMPANY_DETAILS_CHANGED:
        updateCaptions();
        updateColumns();
        return true;
    default:
        return TMasterListForm::HandleMessage(message);
    }
}

} // namespace qm
