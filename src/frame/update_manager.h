#pragma once

#include "frame/messages.h"

#include <QList>

#include <functional>
#include <memory>

namespace qm {

// The bound collection seen as untyped items, in collection order. The
// managers keep and compare items as const void*; a change message's data
// is the same pointer, so a row is found by identity.
class ItemSource
{
public:
    virtual ~ItemSource() = default;
    virtual int count() const = 0;
    virtual const void* at(int index) const = 0;
    // The collection itself, to tell whether a new binding differs.
    virtual const void* identity() const = 0;
};

template <class C>
class CollectionSource : public ItemSource
{
public:
    explicit CollectionSource(const C& collection) : collection_(collection) {}
    int count() const override { return collection_.Count(); }
    const void* at(int index) const override { return static_cast<const void*>(collection_.At(index)); }
    const void* identity() const override { return &collection_; }

private:
    const C& collection_;
};

// Keeps a view on screen in step with a record collection: the change
// messages of the collection's records (added, changed, deleted, refresh)
// touch one row or entry; a refresh, or a new collection, filter or row
// callback, rebuilds the view. BeginUpdate ... EndUpdate folds any number
// of rebuilds into one.
class TUpdateManager
{
public:
    using Filter = std::function<bool(const void* item)>;
    using RowUpdater = std::function<void(int row)>;

    TUpdateManager() = default;
    virtual ~TUpdateManager() = default;
    TUpdateManager(const TUpdateManager&) = delete;
    TUpdateManager& operator=(const TUpdateManager&) = delete;

    template <class C>
    void SetCollection(const C* collection)
    {
        SetSource(collection ? std::make_unique<CollectionSource<C>>(*collection) : nullptr);
    }
    void SetSource(std::unique_ptr<ItemSource> source);
    const ItemSource* source() const { return source_.get(); }

    // A filter given as a function of the record type.
    template <class T>
    void SetTypedFilter(std::function<bool(const T&)> filter)
    {
        if (!filter) {
            SetFilter(nullptr);
            return;
        }
        SetFilter([f = std::move(filter)](const void* item) { return f(*static_cast<const T*>(item)); });
    }
    // Without a filter the manager shows nothing and ignores every change.
    // A new filter always counts as different: functions cannot be compared.
    void SetFilter(Filter filter);
    bool hasFilter() const { return bool(filter_); }
    void SetOnUpdateRow(RowUpdater callback);
    void SetAutoSort(bool on) { autoSort_ = on; }
    bool autoSort() const { return autoSort_; }
    void SetOnRefresh(std::function<void()> callback) { onRefresh_ = std::move(callback); }

    void Invalidate();
    void BeginUpdate();
    void EndUpdate();
    int updateCount() const { return updateCount_; }
    bool refreshPending() const { return refreshPending_; }

    void Clear() { ClearItems(); }

    // The collection's items that pass the filter, in collection order.
    QList<const void*> FilteredItems() const;
    bool Passes(const void* item) const { return item && filter_ && filter_(item); }

    void HandleMessage(const ProgramMessage& message);
    void HandleChange(quint8 kind, const void* item);

    virtual void Refresh();
    virtual void ItemChanged(const void* item) = 0;
    virtual void ItemAdded(const void* item) = 0;
    virtual void ItemDeleted(const void* item) = 0;
    virtual void ClearItems() = 0;
    virtual void Sort() = 0;

protected:
    void DoRefresh();
    const RowUpdater& onUpdateRow() const { return onUpdateRow_; }
    void clearRefreshPending() { refreshPending_ = false; }

private:
    std::unique_ptr<ItemSource> source_;
    Filter filter_;
    RowUpdater onUpdateRow_;
    int updateCount_ = 0;
    bool autoSort_ = false;
    bool refreshPending_ = false;
    std::function<void()> onRefresh_;
};

} // namespace qm
