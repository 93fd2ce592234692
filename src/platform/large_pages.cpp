#include "platform/large_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace qm::large_pages {

namespace {

// bytes rounded up to the system's small pages.
std::size_t smallPages(std::size_t bytes)
{
    static const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    return (std::max<std::size_t>(bytes, 1) + page - 1) / page * page;
}

} // namespace

void* Allocate(std::size_t bytes)
{
    if (bytes > std::size_t(PTRDIFF_MAX) - 2 * PageBytes) throw std::bad_alloc();
    const std::size_t size = smallPages(bytes);
    // One large page more than asked, so that a boundary lies within; what
    // lies outside goes back at once.
    const std::size_t mapped = size + PageBytes;
    void* at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t aligned = (start + PageBytes - 1) / PageBytes * PageBytes;
    if (aligned > start) ::munmap(at, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Only a wish: without it the memory is in small pages. A large page
    // takes all its memory at its first touch, so the rest after the last
    // whole one stays in small pages, taken as they are touched.
    if (const std::size_t whole = size / PageBytes * PageBytes)
        (void)::madvise(reinterpret_cast<void*>(aligned), whole, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void Free(void* at, std::size_t bytes) noexcept
{
    if (at) ::munmap(at, smallPages(bytes));
}

} // namespace qm::large_pages
