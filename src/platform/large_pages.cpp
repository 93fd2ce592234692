#include "platform/large_pages.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace qm::large_pages {

namespace {

std::size_t wholePages(std::size_t bytes)
{
    return (bytes + PageBytes - 1) / PageBytes * PageBytes;
}

} // namespace

void* Allocate(std::size_t bytes)
{
    const std::size_t size = wholePages(bytes == 0 ? 1 : bytes);
    // One page more than asked, so that a boundary lies within; what lies
    // outside goes back at once.
    const std::size_t mapped = size + PageBytes;
    void* at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t aligned = (start + PageBytes - 1) / PageBytes * PageBytes;
    if (aligned > start) ::munmap(at, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Only a wish: without it the memory is in small pages.
    (void)::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void Free(void* at, std::size_t bytes) noexcept
{
    if (at) ::munmap(at, wholePages(bytes == 0 ? 1 : bytes));
}

} // namespace qm::large_pages
