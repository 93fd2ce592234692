#pragma once

#include "frame/update_manager.h"

#include <QPointer>

#include <QTableWidget>

namespace qm {

// Binds a collection to a table: one row per item that passes the filter,
// the item kept in column 0 (ItemAt), the row's cells filled by the
// OnUpdateRow callback. Rows are counted from 0 below the header.
class TGridManager : public TUpdateManager
{
public:
    TGridManager(QTableWidget* grid, Filter filter, RowUpdater onUpdateRow, std::unique_ptr<ItemSource> source);
    template <class C>
    TGridManager(QTableWidget* grid, Filter filter, RowUpdater onUpdateRow, const C* collection)
        : TGridManager(grid, std::move(filter), std::move(onUpdateRow),
                       collection ? std::make_unique<CollectionSource<C>>(*collection) : nullptr)
    {
    }

    void SetGrid(QTableWidget* grid);
    QTableWidget* grid() const { return grid_; }

    static const void* ItemAt(const QTableWidget* grid, int row);
    const void* ItemAt(int row) const { return ItemAt(grid_, row); }
    template <class T>
    const T* TypedItemAt(int row) const { return static_cast<const T*>(ItemAt(row)); }
    int RowOfItem(const void* item) const;
    // The item of the first selected row, or nullptr.
    const void* SelectedItem() const;

    void UpdateRow(int row);
    void FireSelectionChanged();

    void Refresh() override;
    void ItemChanged(const void* item) override;
    void ItemAdded(const void* item) override;
    void ItemDeleted(const void* item) override;
    void ClearItems() override;
    void Sort() override;

private:
    void setRowItem(int row, const void* item);
    // The row's cells from its item, telling no one.
    void fillRow(int row);
    void selectOnly(int row);

    QPointer<QTableWidget> grid_;
};

} // namespace qm
