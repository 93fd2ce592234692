/*
 * Keeps a table's rows in step with a filtered collection. The address of each row's item is
 * stored in the cell of column 0, so it moves with the row when the table is sorted, and rows are
 * found by searching for it. Refresh rebuilds all rows and restores the selection, while the calls
 * for one added, changed or deleted item touch a single row. Those who follow the selection are
 * also told when a row's content changes without the selection moving.
 */
#include "frame/grid_manager.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableWidget>

namespace qm {

namespace {

constexpr int kItemRole = Qt::UserRole + 0x51;

} // namespace

TGridManager::TGridManager(QTableWidget* grid, Filter filter, RowUpdater onUpdateRow,
                           std::unique_ptr<ItemSource> source)
{
    // The grid is set before the filter, the callback and the source, so a fill in between would
    // lack them. Virtual calls made from here reach this class's overrides, not those of a derived
    // class.
    BeginUpdate();
    SetAutoSort(true);
    SetGrid(grid);
    SetFilter(std::move(filter));
    SetOnUpdateRow(std::move(onUpdateRow));
    SetSource(std::move(source));
    EndUpdate();
}

void TGridManager::SetGrid(QTableWidget* grid)
{
    if (grid == grid_)
        return;
    grid_ = grid;
    Invalidate();
}

const void* TGridManager::ItemAt(const QTableWidget* grid, int row)
{
    if (!grid || row < 0 || row >= grid->rowCount())
        return nullptr;
    const QTableWidgetItem* cell = grid->item(row, 0);
    return cell ? reinterpret_cast<const void*>(cell->data(kItemRole).value<quintptr>()) : nullptr;
}

// Searches from the top, so the cost grows with the rows. Row numbers should be asked for afresh
// after a sort rather than kept.
int TGridManager::RowOfItem(const void* item) const
{
    if (!grid_ || !item)
        return -1;
    for (int row = 0; row < grid_->rowCount(); ++row)
        if (ItemAt(row) == item)
            return row;
    return -1;
}

const void* TGridManager::SelectedItem() const
{
    if (!grid_ || !grid_->selectionModel())
        return nullptr;
    // A row counts only when it is selected across its columns. With several selected, the topmost
    // wins, not the one selected last.
    for (int row = 0; row < grid_->rowCount(); ++row)
        if (grid_->selectionModel()->isRowSelected(row, QModelIndex()))
            return ItemAt(row);
    return nullptr;
}

void TGridManager::setRowItem(int row, const void* item)
{
    QTableWidgetItem* cell = grid_->item(row, 0);
    if (!cell) {
        cell = new QTableWidgetItem;
        grid_->setItem(row, 0, cell);
    }
    cell->setData(kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
}

// The callback has to reuse the cell in column 0 if there is one: replacing it with setItem would
// lose the item's address stored there.
void TGridManager::fillRow(int row)
{
    if (onUpdateRow())
        onUpdateRow()(row);
}

void TGridManager::UpdateRow(int row)
{
    fillRow(row);
    FireSelectionChanged();
}

void TGridManager::FireSelectionChanged()
{
    // Everyone who follows the grid's selection (the list screens' selection
    // flag) hears about it, as when the user moved.
    if (grid_ && grid_->selectionModel())
        emit grid_->selectionModel()->selectionChanged(QItemSelection(), QItemSelection());
}

void TGridManager::selectOnly(int row)
{
    grid_->clearSelection();
    grid_->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TGridManager::Refresh()
{
    TUpdateManager::Refresh();
    if (!grid_)
        return;
    QTableWidget* grid = grid_;
    // Rows must stay where they are put while filling. (Switching sorting
    // off and on also hides and shows the sort indicator, so only a grid
    // that sorts by itself is touched.)
    const bool sorting = grid->isSortingEnabled();
    if (sorting)
        grid->setSortingEnabled(false);
    grid->setUpdatesEnabled(false);
    // The destructor does the closing steps on every way out, also when a row callback throws.
    // Turning sorting back on sorts at once, so the followers are told after that, when the rows
    // have their places, and painting resumes last.
    struct Finish
    {
        TGridManager* manager;
        QPointer<QTableWidget> grid;
        bool sorting;
        ~Finish()
        {
            if (grid) {
                if (sorting)
                    grid->setSortingEnabled(true);
                manager->FireSelectionChanged();
                grid->setUpdatesEnabled(true);
            }
            manager->DoRefresh();
        }
    } finish{this, grid, sorting};

    // Only the address is kept and compared, as the item itself may have left the collection by
    // now.
    const void* remembered = SelectedItem();
    grid->clearSelection();
    ClearItems();

    // Stays -1 when the item does not come back. Both -1 and 0 lead to the first row, so only a
    // row above 0 needs its own case: an item now fourth gives 3, and row 3 is selected.
    int rememberedRow = -1;
    const QList<const void*> items = FilteredItems();
    if (!items.isEmpty()) {
        // Done before the model's signals are blocked, so the view still learns that rows were
        // inserted.
        grid->setRowCount(int(items.size()));
        // The rows are new to the view: it hears of them once, when all are
        // filled, rather than cell by cell; and those who follow the
        // selection hear once, as the fill ends (see Finish).
        QAbstractItemModel* model = grid->model();
        {
            const QSignalBlocker quiet(model);
            for (int row = 0; row < items.size(); ++row) {
                setRowItem(row, items[row]);
                fillRow(row);
                if (items[row] == remembered)
                    rememberedRow = row;
            }
        }
        emit model->dataChanged(model->index(0, 0),
                                model->index(model->rowCount() - 1, model->columnCount() - 1));
    }
    // An item that is now filtered out gives its place to the first row.
    if (rememberedRow > 0)
        selectOnly(rememberedRow);
    else if (grid->rowCount() > 0)
        selectOnly(0);
    if (autoSort())
        Sort();
}

void TGridManager::ItemAdded(const void* item)
{
    if (!grid_)
        return;
    // The new row goes to the end with sorting off, so its number holds while it is filled.
    // Turning sorting on may move it, which is why it is then looked up by item before being
    // selected.
    const int row = grid_->rowCount();
    const bool sorting = grid_->isSortingEnabled();
    if (sorting)
        grid_->setSortingEnabled(false);
    grid_->insertRow(row);
    setRowItem(row, item);
    UpdateRow(row);
    if (sorting)
        grid_->setSortingEnabled(true);
    selectOnly(RowOfItem(item));
}

void TGridManager::ItemChanged(const void* item)
{
    const int row = RowOfItem(item);
    // An item that has no row yet is added, and so becomes the selected one.
    if (row < 0) {
        ItemAdded(item);
        return;
    }
    UpdateRow(row);
}

void TGridManager::ItemDeleted(const void* item)
{
    const int row = RowOfItem(item);
    if (row < 0)
        return;
    QItemSelectionModel* selection = grid_->selectionModel();
    // Read before the removal, because afterwards the same number names the row that moved up.
    const bool wasSelected = selection && selection->isRowSelected(row, QModelIndex());
    grid_->removeRow(row);
    const bool noneLeft = !selection || !selection->hasSelection();
    // The row that moved up takes over the selection, or the new last row. Of five rows, deleting
    // row 2 selects the new row 2, and deleting row 4 selects row 3. Other rows still selected are
    // left alone.
    if (wasSelected && noneLeft && grid_->rowCount() > 0)
        selectOnly(qMin(row, grid_->rowCount() - 1));
    FireSelectionChanged();
}

void TGridManager::ClearItems()
{
    if (grid_)
        grid_->setRowCount(0);
}

void TGridManager::Sort()
{
    if (!grid_)
        return;
    const QHeaderView* header = grid_->horizontalHeader();
    // Without a visible sort indicator the rows keep the collection's order.
    if (header && header->isSortIndicatorShown())
        grid_->sortItems(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

} // namespace qm
