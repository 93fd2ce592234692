/*
 * Runs a list screen's grid: it fills and sizes the rows, sorts them on a header click, tells
 * which records are selected and passes on what was changed. Rows lead to records through
 * RecordOfRow, and RecordCell carries the same pointer so that sorting can compare records. The
 * answer whether the selection is in use is cached, and messages, showing the screen and
 * UpdateActionsNow drop it. The grid members expect SetupGrid to have run, and a row is redrawn
 * after an edit through the manager given to SetManager.
 */
#include "masterdata/master_list_screen.h"

#include "frame/grid_manager.h"
#include "frame/help.h"
#include "frame/messages.h"
#include "frame/shared_dialogs.h"
#include "masterdata/master_dialog.h"
#include "store/tollis_system.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

// The cell keeps a pointer to the form's order, not a copy, so an order set after the cells were
// made still applies to them.
RecordCell::RecordCell(const void* record, int column, const RecordOrder* order)
    : QTableWidgetItem(CellType), record_(record), column_(column), order_(order)
{
}

bool RecordCell::operator<(const QTableWidgetItem& other) const
{
    // Without an order, or against a cell of another type, the comparison falls back to Qt's own,
    // which goes by the cell data.
    if (other.type() != CellType || !order_ || !*order_)
        return QTableWidgetItem::operator<(other);
    const auto& that = static_cast<const RecordCell&>(other);
    // A cell without a record sorts before one with a record, and two without are equal. Answering
    // true for both directions of such a pair would break the ordering the sort relies on.
    if (!record_ || !that.record_)
        return !record_ && that.record_;
    return (*order_)(record_, that.record_, column_) < 0;
}

TMasterListForm::TMasterListForm(QWidget* parent) : TRzChildGroupBarForm(parent)
{
    grid_ = new QTableWidget(pnlRight());
    auto* layout = new QVBoxLayout(pnlRight());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grid_);
}

// grid_ stays null here, so the members that work on the grid must not be called on such a screen;
// CompanyClosing tests for it.
TMasterListForm::TMasterListForm(QWidget* parent, OwnView) : TRzChildGroupBarForm(parent)
{
    auto* layout = new QVBoxLayout(pnlRight());
    layout->setContentsMargins(4, 4, 4, 4);
}

TTollisSystem& TMasterListForm::system() const
{
    return TollisSystem();
}

void TMasterListForm::SetupGrid(const QStringList& headers, bool sortable)
{
    grid_->setColumnCount(int(headers.size()));
    grid_->setHorizontalHeaderLabels(headers);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setWordWrap(true);
    grid_->setAlternatingRowColors(false);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid_->setTabKeyNavigation(false);
    // The same formula as FitRowHeight gives for one line, so single-line rows already fit and
    // need no resize.
    grid_->verticalHeader()->setDefaultSectionSize(
        std::max(grid_->fontMetrics().lineSpacing() + 8, grid_->verticalHeader()->minimumSectionSize()));
    if (sortable) {
        QHeaderView* header = grid_->horizontalHeader();
        header->setSectionsClickable(true);
        connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
            Guarded([&] {
                QHeaderView* h = grid_->horizontalHeader();
                // The last sort is remembered in properties of the header. A first click on column
                // 2 sorts ascending, a second descending, a third ascending again; a click on
                // column 0 then starts ascending.
                const bool same = h->property("qm_sorted").toBool() && h->property("qm_sortColumn").toInt() == section;
                const Qt::SortOrder order =
                    same && h->property("qm_sortOrder").toInt() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                       : Qt::AscendingOrder;
                h->setProperty("qm_sorted", true);
                h->setProperty("qm_sortColumn", section);
                h->setProperty("qm_sortOrder", int(order));
                h->setSortIndicator(section, order);
                h->setSortIndicatorShown(true);
                // Sorting keeps the selected rows selected; the current row
                // goes with its data.
                grid_->sortItems(section, order);
                // Typing goes to the matching row of the sorted column.
                if (grid_->currentRow() >= 0)
                    grid_->setCurrentCell(grid_->currentRow(), section, QItemSelectionModel::NoUpdate);
                if (QTableWidgetItem* current = grid_->currentItem())
                    grid_->scrollToItem(current);
            });
        });
    }
    HookGrid(grid_);
}

const void* TMasterListForm::RecordOfRow(int row) const
{
    return TGridManager::ItemAt(grid_, row);
}

void TMasterListForm::FillRowCells(int row, const QStringList& texts, quint32 rightAligned)
{
    const void* record = RecordOfRow(row);
    for (int column = 0; column < texts.size() && column < grid_->columnCount(); ++column) {
        // Bit n of the mask stands for column n: 12 (binary 1100) puts columns 2 and 3 to the
        // right. The mask has 32 bits, so column indexes must stay below 32.
        const Qt::Alignment alignment =
            (rightAligned & (1u << column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        QTableWidgetItem* cell = grid_->item(row, column);
        if (cell && cell->type() == RecordCell::CellType) {
            static_cast<RecordCell*>(cell)->setRecord(record);
            if (cell->text() != texts[column])
                cell->setText(texts[column]);
            if (cell->textAlignment() != int(alignment))
                cell->setTextAlignment(alignment);
            continue;
        }
        // A new cell is complete before the grid takes it: each change of a
        // cell in the grid is a notice to the view, which adds up over a
        // long list.
        auto* fresh = new RecordCell(record, column, &order_);
        // The base-class assignment copies data and flags but not the type, so the new cell stays
        // a RecordCell with its own record and column.
        if (cell)
            static_cast<QTableWidgetItem&>(*fresh) = *cell; // keeps the manager's record
        fresh->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        fresh->setText(texts[column]);
        fresh->setTextAlignment(alignment);
        // The grid takes ownership of the new cell and deletes the one it replaces, so `cell` must
        // not be used after this.
        grid_->setItem(row, column, fresh);
    }
}

void TMasterListForm::FitRowHeight(int row)
{
    // Only line breaks in the text count; a text wrapped by a narrow column adds no height. With a
    // line spacing of 16, a text of three lines gives 16 x 3 + 8 = 56, unless the header's minimum
    // is larger.
    int lines = 1;
    for (int column = 0; column < grid_->columnCount(); ++column)
        if (const QTableWidgetItem* cell = grid_->item(row, column))
            if (!grid_->isColumnHidden(column) && grid_->columnWidth(column) > 0)
                lines = std::max(lines, int(cell->text().count(u'\n')) + 1);
    const int height = std::max(grid_->fontMetrics().lineSpacing() * lines + 8,
                                grid_->verticalHeader()->minimumSectionSize());
    // Most rows keep the default height: resizing a section costs the header
    // work that adds up over a long list.
    if (grid_->rowHeight(row) != height)
        grid_->setRowHeight(row, height);
}

void TMasterListForm::FitRowHeights()
{
    for (int row = 0; row < grid_->rowCount(); ++row)
        FitRowHeight(row);
}

QList<int> TMasterListForm::CountedRows() const
{
    // The selection model returns an index per cell, so a selected row with five columns comes
    // back five times; the set reduces it to one.
    QSet<int> rows;
    if (QItemSelectionModel* selection = grid_->selectionModel())
        for (const QModelIndex& index : selection->selectedIndexes())
            rows.insert(index.row());
    if (mouseDown() && grid_->currentRow() >= 0)
        rows.insert(grid_->currentRow());
    QList<int> counted;
    for (int row : rows)
        if (RecordOfRow(row))
            counted << row;
    // A QSet has no fixed order, so the rows are sorted to give the promised top-to-bottom order.
    std::sort(counted.begin(), counted.end());
    return counted;
}

QList<const void*> TMasterListForm::CountedRecords() const
{
    QList<const void*> records;
    for (int row : CountedRows())
        records << RecordOfRow(row);
    return records;
}

QList<const void*> TMasterListForm::GridSelectedRecords() const
{
    // Differs from CountedRecords while the mouse button is down: with row 2 selected and row 5
    // current, this gives the record of row 2 alone, CountedRecords those of both.
    QList<const void*> records;
    QItemSelectionModel* selection = grid_->selectionModel();
    if (!selection)
        return records;
    QSet<int> rows;
    for (const QModelIndex& index : selection->selectedIndexes())
        rows.insert(index.row());
    QList<int> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end());
    for (int row : sorted)
        if (const void* record = RecordOfRow(row))
            records << record;
    return records;
}

void TMasterListForm::UpdateActionsNow()
{
    // The cached answer has to go before UpdateActions, or the update could decide from the old
    // one.
    ForgetInUse();
    InvalidateSelection();
    UpdateActions();
}

void TMasterListForm::FormShow()
{
    ForgetInUse();
    TRzChildGroupBarForm::FormShow();
}

bool TMasterListForm::SelectionInUse(const QList<const void*>& records, const std::function<bool()>& scan)
{
    if (records.isEmpty())
        return false;
    // The lists are compared by pointer and order, so the same records in another row order are
    // scanned again. A scan that throws leaves the previous answer and its records in place
    // together.
    if (!inUseKnown_ || records != inUseRecords_) {
        inUseAnswer_ = scan();
        inUseRecords_ = records;
        inUseKnown_ = true;
    }
    return inUseAnswer_;
}

bool TMasterListForm::event(QEvent* e)
{
    // The screen's own selection messages change no data.
    if (const ProgramMessage* m = AsProgramMessage(e)) {
        // A message number not listed here counts as a change. A new message that alters no data
        // works without being added, at the price of another scan.
        switch (m->number()) {
        case WM_SHOW_CHILD:
        case WM_SELECT_ITEM:
        case WM_SELECT_CATEGORY:
        case WM_SELECT_TERMS:
            break;
        default:
            // Whatever changed may change what the selection allows.
            ForgetInUse();
            InvalidateSelection();
            break;
        }
    }
    return TRzChildGroupBarForm::event(e);
}

void TMasterListForm::CompanyClosing()
{
    // A screen with a view of its own (the customers) empties its model itself.
    if (manager_)
        manager_->Clear();
    else if (grid_)
        grid_->setRowCount(0);
    // The list holds bare pointers. A record made later could get the same address and match it,
    // so both the list and the answer are dropped.
    inUseRecords_.clear();
    ForgetInUse();
    TRzChildGroupBarForm::CompanyClosing();
}

bool TMasterListForm::SelectOnlyRow(int row)
{
    if (row < 0 || row >= grid_->rowCount())
        return false;
    // The old selection is cleared even if the row is already current.
    grid_->clearSelection();
    grid_->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollToItem(grid_->item(row, 0));
    return true;
}

int TMasterListForm::FindRow(const std::function<bool(const void*)>& test) const
{
    for (int row = 0; row < grid_->rowCount(); ++row)
        if (const void* record = RecordOfRow(row); record && test(record))
            return row;
    return -1;
}

QAction* TMasterListForm::MakeAction(const QString& name, const QString& caption, const QList<QKeySequence>& keys)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcuts(keys);
    // The shortcut works while the focus is in this screen or a child of it. For that the action
    // must belong to the widget, which is what addAction does.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    return action;
}

void TMasterListForm::PostSaveData()
{
    PostProgramMessage(window(), WM_SAVE_DATA);
}

bool TMasterListForm::RunEditDialog(TMasterDataDialog& dialog, int helpContext)
{
    SetHelpContext(&dialog, helpContext);
    return dialog.Run() == mrOk;
}

void TMasterListForm::RecordSaved(const void* record, quint32 changed)
{
    // The row is found by the record's address, as its position may have changed with sorting. If
    // the grid does not show the record, the redraw is skipped, but the other screens are still
    // told and the save is still requested.
    const int row = FindRow([record](const void* r) { return r == record; });
    if (row >= 0)
        manager_->UpdateRow(row);
    system().BroadcastMessage(changed, ckRefresh, nullptr);
    PostSaveData();
}

} // namespace qm
