#include "platform/large_pages.h"

#include "common/large_pages_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include <unistd.h>

using namespace qm;

namespace {

// Every block lies on a large page's boundary and is usable to its end. Its
// whole large pages carry the large-page wish, and so does the last when the
// block fills at least half of it; a shorter rest does not, since a large
// page takes all its memory at its first touch.
TEST(LargePages, LargePagesOnTheirBoundariesAreAskedForWhereMostlyUsed)
{
    constexpr std::size_t Page = large_pages::PageBytes;
    const auto small = std::size_t(::sysconf(_SC_PAGESIZE));
    struct Case
    {
        std::size_t bytes;
        std::size_t largePages;
    };
    const Case cases[] = {
        {1, 0},
        {Page / 2 - small, 0},
        {Page / 2 - small + 1, 1}, // half a large page, counted in small pages
        {Page - 1, 1},
        {Page, 1},
        {Page + 1, 1},
        {Page + Page / 4, 1},
        {Page + Page / 2, 2},
        {3 * Page - 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(large_pages::LargePagesOf((c.bytes + small - 1) / small * small), c.largePages * Page);
        auto* at = static_cast<unsigned char*>(large_pages::Allocate(c.bytes));
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % Page, 0u);
        std::memset(at, 0xA5, c.bytes);
        EXPECT_EQ(at[c.bytes - 1], 0xA5);
        if (test::SystemHasLargePages()) {
            const std::size_t large = c.largePages * Page;
            EXPECT_EQ(test::AdvisedForLargePages(at), large > 0);
            if (large > 0) {
                EXPECT_TRUE(test::AdvisedForLargePages(at + large - 1));
            }
            if (c.bytes > large) {
                EXPECT_FALSE(test::AdvisedForLargePages(at + c.bytes - 1));
            }
        }
        large_pages::Free(at, c.bytes);
    }
}

TEST(LargePages, NoRoomIsBadAlloc)
{
    EXPECT_THROW(large_pages::Allocate(std::numeric_limits<std::size_t>::max() / 2), std::bad_alloc);
}

// A container's large blocks come in large pages, its small ones from the
// heap; its contents survive growing from one to the other.
TEST(LargePages, AContainerTakesLargePagesForLargeBlocksOnly)
{
    std::vector<std::uint64_t, large_pages::Allocator<std::uint64_t>> values;
    values.reserve(16);
    for (std::uint64_t i = 0; i < 16; ++i)
        values.push_back(i * 3);
    EXPECT_FALSE(test::AdvisedForLargePages(values.data()));
    values.resize(large_pages::PageBytes / sizeof(std::uint64_t) + 1, 7);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % large_pages::PageBytes, 0u);
    EXPECT_EQ(test::AdvisedForLargePages(values.data()), test::SystemHasLargePages());
    EXPECT_EQ(values[15], 45u);
    EXPECT_EQ(values.back(), 7u);
}

} // namespace
