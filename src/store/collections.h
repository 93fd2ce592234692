#pragma once

#include "core/exception.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

namespace qm {

// Raised on every misuse of a collection; the collection is left as it was.
class CollException : public Exception
{
  public:
    CollException(int code, QString message) : Exception(std::move(message)), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

// Error codes of the collections.
enum CollError : int {
    coIndexError = -1,    // "Index out of Range: " + info
    coOverflow = -2,      // "Index Overflow: " + info
    coNilPointer = -4,    // "Trying to add NIL pointer"
    coDuplicateKey = -16, // "Trying to add duplicate key"
};

// The largest number of slots a collection may have.
constexpr int MaxCollectionSize = 0x7FFFFFF;

// Raises the CollException of a known code; any other code does nothing.
void CollectionError(int code, qint64 info);

namespace detail {

template <class T> T* slotPointer(const std::unique_ptr<T>& slot)
{
    return slot.get();
}
template <class T> T* slotPointer(T* slot)
{
    return slot;
}

// The array under every collection: Count items in Limit slots, growing by a
// quarter, an eighth or a few slots at a time. Slot is std::unique_ptr<T> for
// the owning collections and T* for the views.
template <class T, class Slot> class CollectionCore
{
  public:
    using value_type = T;
    using slot_type = Slot;

    // Walks the items as pointers (a slot opened by SetCount is nullptr).
    class const_iterator
    {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;

        const_iterator() = default;
        explicit const_iterator(typename std::vector<Slot>::const_iterator it) : it_(it) {}
        T* operator*() const { return slotPointer(*it_); }
        const_iterator& operator++()
        {
            ++it_;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto old = *this;
            ++it_;
            return old;
        }
        bool operator==(const const_iterator& other) const { return it_ == other.it_; }
        difference_type operator-(const const_iterator& other) const { return it_ - other.it_; }

      private:
        typename std::vector<Slot>::const_iterator it_;
    };

    CollectionCore() = default;
    CollectionCore(const CollectionCore&) = delete;
    CollectionCore& operator=(const CollectionCore&) = delete;
    virtual ~CollectionCore() = default;

    int Count() const { return int(items_.size()); }
    int Limit() const { return limit_; }
    // Goes up whenever an item is put in or taken out, so that what is worked
    // out from the items can be kept until they change.
    quint64 Changes() const { return changes_; }
    int First() const { return 0; }
    int Last() const { return Count() - 1; }
    bool isEmpty() const { return items_.empty(); }

    const_iterator begin() const { return const_iterator(items_.cbegin()); }
    const_iterator end() const { return const_iterator(items_.cend()); }

    T* At(int index) const
    {
        if (index < 0 || index >= Count()) CollectionError(coIndexError, index);
        return slotPointer(items_[size_t(index)]);
    }

    // The index of the first item for which before(item) is false (Count()
    // when there is none), found by halving: the items must be ordered so
    // that before holds for a leading run of them and for none after it.
    template <class Before> int FirstNotBefore(Before before) const
    {
        int lo = 0;
        int hi = Count();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (before(slotPointer(items_[size_t(mid)])))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    // Linear search for the very item; -1 when absent.
    virtual int IndexOf(const T* item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (slotPointer(items_[size_t(i)]) == item) return i;
        return -1;
    }

    // index 0..Count; a bad index reports 0 as its info.
    void AtInsert(int index, Slot item)
    {
        if (index < 0 || index > Count()) CollectionError(coIndexError, 0);
        if (Count() == limit_) Grow();
        items_.insert(items_.begin() + index, std::move(item));
        ++changes_;
    }

    // Appends; the sorted collections override this with their ordered insert.
    virtual int Insert(Slot item)
    {
        if (!slotPointer(item)) CollectionError(coNilPointer, 0);
        const int index = Count();
        AtInsert(index, std::move(item));
        return index;
    }

    // Takes the slot out without freeing its item (for an owning collection
    // the caller receives the item).
    Slot AtDelete(int index)
    {
        if (index < 0 || index >= Count()) CollectionError(coIndexError, index);
        Slot item = std::move(items_[size_t(index)]);
        items_.erase(items_.begin() + index);
        ++changes_;
        return item;
    }

    Slot Delete(const T* item) { return AtDelete(IndexOf(item)); }

    void Grow()
    {
        int delta = limit_ > 64 ? limit_ / 8 : (limit_ > 16 ? 8 : 4);
        if (delta > 8192) delta = 8192;
        SetLimit(limit_ + delta);
    }

    void SetLimit(int n)
    {
        if (n < Count() || n > MaxCollectionSize) CollectionError(coOverflow, n);
        if (n != limit_) {
            if (size_t(n) > items_.capacity()) items_.reserve(size_t(n));
            limit_ = n;
        }
    }

    // Opens empty slots up to n, or drops the items beyond n.
    void SetCount(int n)
    {
        if (n < 0 || n > MaxCollectionSize) CollectionError(coOverflow, n);
        if (n > limit_) SetLimit(n);
        items_.resize(size_t(n));
        ++changes_;
    }

  protected:
    std::vector<Slot>& itemSlots()
    {
        ++changes_;
        return items_;
    }
    const std::vector<Slot>& itemSlots() const { return items_; }

  private:
    std::vector<Slot> items_;
    int limit_ = 0;
    quint64 changes_ = 0;
};

// The ordered collection on top of either kind: binary search by the abstract
// three-way Compare, and an Insert that refuses an equal key.
template <class Base> class SortedCore : public Base
{
  public:
    using T = typename Base::value_type;
    using Slot = typename Base::slot_type;

    // -1, 0 or 1 as key sorts before, with or after item.
    virtual int Compare(const T& key, const T& item) const = 0;

    // True with index at an item of equal key; false with index at the place
    // where key belongs.
    bool Search(const T& key, int& index) const
    {
        int lo = 0;
        int hi = this->Count() - 1;
        // After the last: records read from a file, or made new, come in
        // their list's order.
        if (hi >= 0 && Compare(key, *slotPointer(this->itemSlots()[size_t(hi)])) > 0) {
            index = hi + 1;
            return false;
        }
        bool found = false;
        while (lo <= hi) {
            const int mid = int((unsigned(lo) + unsigned(hi)) >> 1);
            const int c = Compare(key, *slotPointer(this->itemSlots()[size_t(mid)]));
            if (c < 0) {
                hi = mid - 1;
            } else if (c == 0) {
                hi = mid - 1;
                lo = mid;
                found = true;
            } else {
                lo = mid + 1;
            }
        }
        index = lo;
        return found;
    }

    int Insert(Slot item) override
    {
        if (!slotPointer(item)) CollectionError(coNilPointer, 0);
        int index = 0;
        if (Search(*slotPointer(item), index)) CollectionError(coDuplicateKey, 0);
        this->AtInsert(index, std::move(item));
        return index;
    }

    // The position of the item with the same key (keys are unique); -1 when absent.
    int IndexOf(const T* item) const override
    {
        if (!item) throw EAssertionFailed(QStringLiteral("Called TExtdSortedCollection.IndexOf(NIL)"));
        int index = 0;
        return Search(*item, index) ? index : -1;
    }
};

} // namespace detail

// The owning collection: it frees its items when they are freed from it
// (FreeAll, Clear, DeleteAndFree) and when it is destroyed. AtDelete and Delete
// hand the item back to the caller instead.
template <class T> class TExtCollection : public detail::CollectionCore<T, std::unique_ptr<T>>
{
  public:
    TExtCollection() = default;
    ~TExtCollection() override = default;

    void DeleteAndFree(const T* item) { FreeItem(this->Delete(item)); }

    void FreeAll()
    {
        auto& s = this->itemSlots();
        for (auto& slot : s)
            if (slot) FreeItem(std::move(slot));
        this->SetCount(0);
    }
    void Clear() { FreeAll(); }

  protected:
    // Every item freed while the collection is alive passes here; lists that
    // keep something in step with their items (an index, a flag) override it.
    virtual void FreeItem(std::unique_ptr<T> item) { item.reset(); }
};

// A collection of items owned elsewhere; it never frees anything.
template <class T> class TExtCollectionView : public detail::CollectionCore<T, T*>
{
  public:
    TExtCollectionView() = default;
    ~TExtCollectionView() override = default;

    void Clear() { this->SetCount(0); }
    void FreeAll() { this->SetCount(0); }
};

template <class T> class TExtdSortedCollection : public detail::SortedCore<TExtCollection<T>>
{
};

template <class T> class TExtdSortedView : public detail::SortedCore<TExtCollectionView<T>>
{
};

} // namespace qm
