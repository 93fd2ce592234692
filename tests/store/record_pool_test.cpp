#include "store/invoice_records.h"
#include "store/ledger_records.h"

#include <gtest/gtest.h>

#include <set>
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
