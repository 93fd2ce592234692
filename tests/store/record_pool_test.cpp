#include "common/large_pages_probe.h"
#include "store/invoice_records.h"
#include "store/ledger_records.h"
#include "store/record_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <vector>

using namespace qm;

namespace {

// Many records of one kind: each whole and apart from the others, and the
// places of freed ones taken by the next records of their size.
TEST(RecordPool, RecordsAreApartAndFreedPlacesAreReused)
{
    std::vector<std::unique_ptr<Invoice_Detail_Rec>> lines;
    std::set<const void*> places;
    for (int i = 0; i < 5000; ++i) {
        auto line = NewRecord<Invoice_Detail_Rec>();
        EXPECT_EQ(reinterpret_cast<quintptr>(line.get()) % alignof(Invoice_Detail_Rec), 0u);
        line->LRN = i;
        line->Item_Code.assign("A code of eighteen");
        EXPECT_TRUE(places.insert(line.get()).second);
        lines.push_back(std::move(line));
    }
    std::set<const void*> freed;
    for (int i = 0; i < 5000; i += 2) {
        freed.insert(lines[i].get());
        lines[i].reset();
    }
    for (int i = 1; i < 5000; i += 2) {
        EXPECT_EQ(lines[i]->LRN, i);
        EXPECT_EQ(lines[i]->Item_Code.bytes(), QByteArray("A code of eighteen"));
    }
    // A record of another size never takes a line's place.
    auto entry = NewRecord<Ledger_Rec>();
    EXPECT_EQ(freed.count(entry.get()), 0u);
    std::set<const void*> reused;
    for (int i = 0; i < 5000; i += 2) {
        lines[i] = NewRecord<Invoice_Detail_Rec>();
        EXPECT_EQ(lines[i]->LRN, 0);
        EXPECT_TRUE(lines[i]->Item_Code.isEmpty());
        reused.insert(lines[i].get());
    }
    EXPECT_EQ(reused, freed);
}

// Records made on one thread and freed on another are made again on a third:
// no thread keeps what it freed from the others. Threads making records at
// once never get the same place.
TEST(RecordPool, ThreadsShareWhatIsFreed)
{
    constexpr int Count = 20000;
    std::vector<std::unique_ptr<Invoice_Detail_Rec>> made(Count);
    std::thread([&] {
        for (auto& line : made)
            line = NewRecord<Invoice_Detail_Rec>();
    }).join();
    std::set<const void*> freed;
    for (auto& line : made) {
        freed.insert(line.get());
        line.reset();
    }
    std::vector<std::vector<std::unique_ptr<Invoice_Detail_Rec>>> again(4);
    std::vector<std::thread> threads;
    for (auto& lines : again) {
        threads.emplace_back([&lines] {
            for (int i = 0; i < Count / 4; ++i) {
                lines.push_back(NewRecord<Invoice_Detail_Rec>());
                lines.back()->LRN = i;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::set<const void*> places;
    int reused = 0;
    for (const auto& lines : again) {
        for (int i = 0; i < Count / 4; ++i) {
            EXPECT_EQ(lines[size_t(i)]->LRN, i);
            EXPECT_TRUE(places.insert(lines[size_t(i)].get()).second);
            reused += int(freed.count(lines[size_t(i)].get()));
        }
    }
    // All but what the freeing thread keeps for itself.
    EXPECT_GE(reused, Count - 256);
}

// Records freed together, in whatever order, are made again first to last in
// memory, not last freed first: a company read after one was freed whole
// finds its memory in order, however often companies were read and freed.
TEST(RecordPool, RecordsFreedTogetherAreMadeAgainInTheOrderOfTheirPlaces)
{
    constexpr std::size_t Size = 1000; // no record of the program has this size
    constexpr int Count = 1000;
    std::vector<void*> made;
    for (int i = 0; i < Count; ++i)
        made.push_back(record_pool::allocate(Size));
    std::shuffle(made.begin(), made.end(), std::mt19937(7));
    {
        const record_pool::FreeInPlaceOrder inPlaceOrder;
        for (void* record : made)
            record_pool::release(record, Size);
    }
    std::vector<void*> again;
    for (int i = 0; i < Count; ++i)
        again.push_back(record_pool::allocate(Size));
    EXPECT_TRUE(std::is_sorted(again.begin(), again.end(), std::less<>()));
    std::sort(made.begin(), made.end(), std::less<>());
    EXPECT_EQ(again, made);
    for (void* record : again)
        record_pool::release(record, Size);
}

// Records come from memory the system is asked to back with large pages: a
// company read fresh touches hundreds of megabytes of records, a fault per
// small page otherwise. Records of every size share the slabs.
TEST(RecordPool, RecordsLieInLargePages)
{
    if (!test::SystemHasLargePages()) GTEST_SKIP() << "this system has no large pages";
    auto line = NewRecord<Invoice_Detail_Rec>();
    auto entry = NewRecord<Ledger_Rec>();
    EXPECT_TRUE(test::AdvisedForLargePages(line.get()));
    EXPECT_TRUE(test::AdvisedForLargePages(entry.get()));
    void* large = record_pool::allocate(1000);
    EXPECT_TRUE(test::AdvisedForLargePages(large));
    record_pool::release(large, 1000);
}

#if defined(__SANITIZE_ADDRESS__)
// A freed record is no longer there for the sanitizer either.
TEST(RecordPoolDeathTest, AFreedRecordCannotBeRead)
{
    EXPECT_DEATH(
        {
            auto entry = NewRecord<Ledger_Rec>();
            volatile Ledger_Rec* raw = entry.get();
            entry.reset();
            [[maybe_unused]] volatile qint32 lrn = raw->LRN;
        },
        "use-after-poison");
}
#endif

} // namespace
