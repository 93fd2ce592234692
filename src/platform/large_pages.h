#pragma once

#include <cstddef>

namespace qm {

// Memory for what a large company holds by the megabyte, laid on the
// boundaries of large pages (2 MB); the system is asked to back each whole
// large page of it with a large page where it can. Each small page of fresh
// memory costs the system a fault when first touched; a company read fresh
// touches hundreds of megabytes, and in large pages that is one fault where
// it was five hundred. Where the system gives no large pages, and after the
// last whole large page, the memory is in small pages, as any other.
namespace large_pages {

constexpr std::size_t PageBytes = std::size_t(2) << 20;

// At least bytes, on a large page's boundary; throws std::bad_alloc when the
// system has no room.
void* Allocate(std::size_t bytes);
// What Allocate gave for the same bytes.
void Free(void* at, std::size_t bytes) noexcept;

// Whether bytes are worth taking apart from the heap: they hold at least one
// whole large page.
constexpr bool WorthLargePages(std::size_t bytes)
{
    return bytes >= PageBytes;
}

// A container's allocator that takes large blocks from large pages and the
// rest from the heap.
template <class T> struct Allocator
{
    using value_type = T;
    Allocator() = default;
    template <class U> Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (WorthLargePages(bytes)) return static_cast<T*>(Allocate(bytes));
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* at, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (WorthLargePages(bytes))
            Free(at, bytes);
        else
            ::operator delete(at);
    }
    friend bool operator==(const Allocator&, const Allocator&) noexcept { return true; }
};

} // namespace large_pages
} // namespace qm
