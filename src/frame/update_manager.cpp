/*
 * Turns new bindings and change messages into calls on a derived view manager. A changed source,
 * filter or row callback goes through Invalidate, which refreshes at once or, between BeginUpdate
 * and EndUpdate, leaves a flag for the outermost EndUpdate. Change messages go to HandleChange,
 * which acts at once whatever the update count.
 */
#include "frame/update_manager.h"

namespace qm {

void TUpdateManager::SetSource(std::unique_ptr<ItemSource> source)
{
    // Taken before the move, which destroys the old wrapper. Binding the same collection again
    // swaps the wrapper without a rebuild.
    const void* was = source_ ? source_->identity() : nullptr;
    const void* now = source ? source->identity() : nullptr;
    source_ = std::move(source);
    if (was != now)
        Invalidate();
}

void TUpdateManager::SetFilter(Filter filter)
{
    if (!filter && !filter_)
        return;
    filter_ = std::move(filter);
    Invalidate();
}

void TUpdateManager::SetOnUpdateRow(RowUpdater callback)
{
    if (!callback && !onUpdateRow_)
        return;
    onUpdateRow_ = std::move(callback);
    Invalidate();
}

void TUpdateManager::Invalidate()
{
    if (updateCount_ > 0)
        refreshPending_ = true;
    else
        Refresh();
}

void TUpdateManager::BeginUpdate()
{
    ++updateCount_;
}

void TUpdateManager::EndUpdate()
{
    // A surplus EndUpdate leaves the count at zero instead of making it negative.
    if (updateCount_ > 0)
        --updateCount_;
    if (updateCount_ == 0 && refreshPending_)
        Refresh();
}

QList<const void*> TUpdateManager::FilteredItems() const
{
    QList<const void*> items;
    if (!source_ || !filter_)
        return items;
    for (int i = 0; i < source_->count(); ++i) {
        const void* item = source_->at(i);
        if (item && filter_(item))
            items.append(item);
    }
    return items;
}

void TUpdateManager::HandleMessage(const ProgramMessage& message)
{
    // The low byte of wParam carries the kind of change.
    HandleChange(quint8(message.wParam() & 0xFF), message.data());
}

void TUpdateManager::HandleChange(quint8 kind, const void* item)
{
    if (!filter_)
        return;
    switch (kind) {
    case ckRefresh:
        Refresh();
        break;
    case ckAdded:
        if (Passes(item)) {
            ItemAdded(item);
            if (autoSort_)
                Sort();
        }
        break;
    case ckChanged:
        if (!item)
            break;
        if (Passes(item)) {
            ItemChanged(item);
            if (autoSort_)
                Sort();
        } else {
            // Also reached for an item that never passed the filter, so ItemDeleted must cope with
            // one that has no row.
            ItemDeleted(item);
        }
        break;
    case ckDeleted:
        // Whether or not it still passes the filter: a row left behind would
        // point at a record that is freed once the broadcast is over.
        if (item)
            ItemDeleted(item);
        break;
    default:
        break;
    }
}

void TUpdateManager::Refresh()
{
    // An override has to clear the flag too, here or through clearRefreshPending, or the next
    // EndUpdate refreshes again.
    refreshPending_ = false;
}

void TUpdateManager::DoRefresh()
{
    if (onRefresh_)
        onRefresh_();
}

} // namespace qm
