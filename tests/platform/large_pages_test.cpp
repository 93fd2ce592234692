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

// Every block lies on a large page's boundary and is usable to its end; its
// whole large pages carry the large-page wish, and what follows the last of
// them does not, since a large page takes all its memory at its first touch.
TEST(LargePages, WholeLargePagesOnTheirBoundariesAreAskedForLargePages)
{
    constexpr std::size_t Page = large_pages::PageBytes;
    for (const std::size_t bytes : {std::size_t(1), Page - 1, Page, Page + 1, 5 * Page / 2}) {
        SCOPED_TRACE(bytes);
        auto* at = static_cast<unsigned char*>(large_pages::Allocate(bytes));
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % Page, 0u);
        std::memset(at, 0xA5, bytes);
        EXPECT_EQ(at[bytes - 1], 0xA5);
        // Counted in small pages: a block short of a large page by less than
        // a small page fills it.
        const auto small = std::size_t(::sysconf(_SC_PAGESIZE));
        const std::size_t whole = (bytes + small - 1) / small * small / Page * Page;
        if (test::SystemHasLargePages()) {
            EXPECT_EQ(test::AdvisedForLargePages(at), whole > 0);
            if (whole > 0) {
                EXPECT_TRUE(test::AdvisedForLargePages(at + whole - 1));
            }
            if (bytes > whole) {
                EXPECT_FALSE(test::AdvisedForLargePages(at + bytes - 1));
            }
        }
        large_pages::Free(at, bytes);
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
