/*
 * Exercises the owning collections and the non-owning views with GoogleTest: capacity growth,
 * refused calls, slot handling, ownership, and sorted search and insertion. Items raise a counter
 * held by the test when built and lower it when destroyed, so ownership can be read off that
 * number. Owning collections take a unique_ptr, while views take raw pointers to items kept alive
 * elsewhere. The sorted kinds get their order from a Compare override. The counter must be
 * declared before the items and collections that use it, because destructors still write to it.
 */
#include "store/collections.h"

#include "core/compare.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qm;

namespace {

// An item that counts how many of its kind are alive.
struct Item
{
    Item(int k, int* alive) : key(k), alive(alive) { ++*alive; }
    ~Item() { --*alive; }
    int key;
    int* alive;
};

class Sorted : public TExtdSortedCollection<Item>
{
  public:
    int freed = 0;
    int Compare(const Item& key, const Item& item) const override { return CompareInt(key.key, item.key); }

  protected:
    void FreeItem(std::unique_ptr<Item> item) override
    {
        // Counts the items released through this hook; the base call must stay, as it receives the
        // ownership.
        ++freed;
        TExtdSortedCollection<Item>::FreeItem(std::move(item));
    }
};

class SortedView : public TExtdSortedView<Item>
{
  public:
    int Compare(const Item& key, const Item& item) const override { return CompareInt(key.key, item.key); }
};

// A view that keeps equal keys, placed at their searched position.
class DuplicatesView : public SortedView
{
  public:
    // Ignores whether Search found the key and uses only the index it set, so an equal key goes in
    // front of those already there.
    int Insert(Item* item) override
    {
        int index = 0;
        Search(*item, index);
        AtInsert(index, item);
        return index;
    }
};

// Catches CollException only, so an exception of another type escapes and fails the test. The
// fixed text at the end makes a call that did not throw show up as a mismatch.
QString collError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CollException& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Lists keys in stored order. Slots must not be null, since each pointer is dereferenced.
std::vector<int> keysOf(const detail::CollectionCore<Item, Item*>& c)
{
    std::vector<int> keys;
    for (Item* item : c)
        keys.push_back(item->key);
    return keys;
}

std::vector<int> keysOf(const TExtCollection<Item>& c)
{
    std::vector<int> keys;
    for (Item* item : c)
        keys.push_back(item->key);
    return keys;
}

} // namespace

TEST(Collections, GrowthSteps)
{
    TExtCollectionView<Item> c;
    std::vector<int> limits;
    for (int i = 0; i < 16; ++i) {
        c.Grow();
        limits.push_back(c.Limit());
    }
    // The expected steps are 4 up to 20, then 8, then an eighth of the limit once that is larger:
    // 76 + 76/8 = 85, and 85 + 10 = 95.
    EXPECT_EQ(limits, (std::vector<int>{4, 8, 12, 16, 20, 28, 36, 44, 52, 60, 68, 76, 85, 95, 106, 119}));
    c.SetLimit(100000);
    c.Grow();
    // An eighth of 100000 would be 12500, but the step is held to 8192.
    EXPECT_EQ(c.Limit(), 108192);

    int alive = 0;
    TExtCollection<Item> owned;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(owned.Insert(std::make_unique<Item>(i, &alive)), i);
    // The fifth item does not fit in the first four slots, so the limit takes one more step.
    EXPECT_EQ(owned.Limit(), 8);
    EXPECT_EQ(owned.First(), 0);
    EXPECT_EQ(owned.Last(), 4);
}

TEST(Collections, MisuseRaisesAndLeavesTheCollectionAsItWas)
{
    int alive = 0;
    Item outsider(99, &alive);
    TExtCollection<Item> c;
    const std::pair<std::function<void()>, const char*> emptyCases[] = {
        {[&] { c.At(0); }, "Index out of Range: 0"},
        {[&] { c.AtDelete(0); }, "Index out of Range: 0"},
    };
    for (const auto& [f, text] : emptyCases)
        EXPECT_EQ(collError(f), QString::fromLatin1(text));
    EXPECT_EQ(c.Last(), -1);

    c.Insert(std::make_unique<Item>(1, &alive));
    c.Insert(std::make_unique<Item>(2, &alive));
    // The cases share one collection, so each must leave it intact for the next. Both refused
    // AtInsert calls report 0, whatever index was passed.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { c.At(-1); }, "Index out of Range: -1"},
        {[&] { c.At(2); }, "Index out of Range: 2"},
        {[&] { c.AtDelete(5); }, "Index out of Range: 5"},
        {[&] { c.AtInsert(3, std::make_unique<Item>(3, &alive)); }, "Index out of Range: 0"},
        {[&] { c.AtInsert(-1, std::make_unique<Item>(3, &alive)); }, "Index out of Range: 0"},
        {[&] { c.Delete(&outsider); }, "Index out of Range: -1"},
        {[&] { c.DeleteAndFree(&outsider); }, "Index out of Range: -1"},
        {[&] { c.SetLimit(1); }, "Index Overflow: 1"},
        {[&] { c.SetLimit(MaxCollectionSize + 1); }, "Index Overflow: 134217728"},
        {[&] { c.SetCount(-1); }, "Index Overflow: -1"},
        {[&] { c.SetCount(MaxCollectionSize + 1); }, "Index Overflow: 134217728"},
        {[&] { c.Insert(nullptr); }, "Trying to add NIL pointer"},
    };
    for (const auto& [f, text] : cases) {
        EXPECT_EQ(collError(f), QString::fromLatin1(text));
        EXPECT_EQ(keysOf(c), (std::vector<int>{1, 2})) << text;
        EXPECT_EQ(c.Limit(), 4) << text;
    }
    // The three are outsider and the stored items 1 and 2.
    EXPECT_EQ(alive, 3);    // the refused items were freed, not leaked
    CollectionError(-3, 0); // an unknown code does nothing
}

TEST(Collections, SlotsAndLimits)
{
    int alive = 0;
    TExtCollection<Item> c;
    c.Insert(std::make_unique<Item>(1, &alive));
    c.AtInsert(1, std::make_unique<Item>(3, &alive)); // at Count appends
    c.AtInsert(1, std::make_unique<Item>(2, &alive));
    c.AtInsert(0, std::make_unique<Item>(0, &alive));
    EXPECT_EQ(keysOf(c), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(c.IndexOf(c.At(2)), 2);
    c.SetLimit(c.Limit()); // no change
    EXPECT_EQ(c.Limit(), 4);
    c.SetLimit(10);
    EXPECT_EQ(c.Limit(), 10);
    // Raising the count past the four items fills the new slots with null.
    c.SetCount(6);
    EXPECT_EQ(c.Count(), 6);
    EXPECT_EQ(c.At(5), nullptr);
    c.SetCount(12);
    // The limit rises to exactly the requested count; a Grow from 10 would have given 14.
    EXPECT_EQ(c.Limit(), 12);
    c.SetCount(3); // the dropped item is freed with its slot
    EXPECT_EQ(alive, 3);
}

TEST(Collections, OwningCollectionsFreeAndViewsNever)
{
    int alive = 0;
    {
        Sorted owner;
        for (int k : {5, 1, 3})
            owner.Insert(std::make_unique<Item>(k, &alive));
        {
            TExtCollectionView<Item> view;
            SortedView sortedView;
            for (Item* item : owner) {
                view.Insert(item);
                sortedView.Insert(item);
            }
            view.Clear();
            sortedView.FreeAll();
        }
        // The views are already destroyed here, so this covers their destructors as well as Clear
        // and FreeAll.
        EXPECT_EQ(alive, 3);

        // AtDelete hands ownership to the caller: the item with key 1 lives until taken is reset,
        // and freed does not count it.
        std::unique_ptr<Item> taken = owner.AtDelete(0);
        EXPECT_EQ(taken->key, 1);
        EXPECT_EQ(alive, 3);
        taken.reset();
        EXPECT_EQ(alive, 2);

        owner.DeleteAndFree(owner.At(0));
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(owner.freed, 1);

        owner.Insert(std::make_unique<Item>(7, &alive));
        owner.Clear();
        EXPECT_EQ(alive, 0);
        // One from DeleteAndFree (key 3) plus two from Clear (keys 5 and 7).
        EXPECT_EQ(owner.freed, 3);
        EXPECT_EQ(owner.Count(), 0);

        owner.Insert(std::make_unique<Item>(8, &alive));
    }
    EXPECT_EQ(alive, 0); // destruction frees what is left
}

TEST(Collections, SortedSearchAndInsert)
{
    int alive = 0;
    Sorted c;
    int index = -1;
    EXPECT_FALSE(c.Search(Item(4, &alive), index));
    // On a failed search the index is the insertion position, which is 0 when empty.
    EXPECT_EQ(index, 0);

    for (int k : {50, 10, 40, 20, 30, 60, 0})
        c.Insert(std::make_unique<Item>(k, &alive));
    EXPECT_EQ(keysOf(c), (std::vector<int>{0, 10, 20, 30, 40, 50, 60}));

    // Each row is key, found, index. 25 belongs between 20 at 2 and 30 at 3, so it gives 3; 99
    // gives 7, the count.
    const std::tuple<int, bool, int> searches[] = {
        {-5, false, 0}, {0, true, 0}, {25, false, 3}, {30, true, 3}, {60, true, 6}, {99, false, 7},
    };
    for (const auto& [key, found, at] : searches) {
        EXPECT_EQ(c.Search(Item(key, &alive), index), found) << key;
        EXPECT_EQ(index, at) << key;
    }

    EXPECT_EQ(collError([&] { c.Insert(std::make_unique<Item>(40, &alive)); }),
              "Trying to add duplicate key");
    EXPECT_EQ(c.Count(), 7);
    // The refused duplicate was destroyed, and the temporary search keys are gone too.
    EXPECT_EQ(alive, 7);

    Item probe(40, &alive);
    EXPECT_EQ(c.IndexOf(&probe), 4); // found by key
    Item missing(41, &alive);
    EXPECT_EQ(c.IndexOf(&missing), -1);
    EXPECT_THROW(c.IndexOf(nullptr), EAssertionFailed);
    // The probe itself is not stored, so its index is used to fetch the stored item for Delete.
    c.Delete(c.At(c.IndexOf(&probe)));
    EXPECT_EQ(keysOf(c), (std::vector<int>{0, 10, 20, 30, 50, 60}));
}

TEST(Collections, ViewsMayKeepEqualKeysThroughTheirOwnInsert)
{
    int alive = 0;
    Item a(2, &alive), b(1, &alive), c(2, &alive), d(3, &alive);
    DuplicatesView view;
    // The second 2 finds the first at index 1 and takes that place, giving b, c, a, d.
    for (Item* item : {&a, &b, &c, &d})
        view.Insert(item);
    EXPECT_EQ(keysOf(view), (std::vector<int>{1, 2, 2, 3}));
    // The search lands on the first of equal keys.
    int index = -1;
    EXPECT_TRUE(view.Search(Item(2, &alive), index));
    EXPECT_EQ(index, 1);

    SortedView strict;
    strict.Insert(&a);
    // Without the Insert override, an equal key is refused even in a view.
    EXPECT_EQ(collError([&] { strict.Insert(&c); }), "Trying to add duplicate key");
}
