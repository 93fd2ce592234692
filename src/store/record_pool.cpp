#include "store/record_pool.h"

#include <array>
#include <atomic>
#include <new>

#ifdef __has_include
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif

namespace qm::record_pool {

namespace {

// Under the address sanitizer the pools mark the memory no live record holds,
// so that a record used after it was freed, or beyond its end, is caught as
// with the heap.
#if defined(__SANITIZE_ADDRESS__)
#define QM_RECORD_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_RECORD_POOL_ASAN 1
#endif
#endif

#ifdef QM_RECORD_POOL_ASAN
void markUnused(void* at, std::size_t size)
{
    __asan_poison_memory_region(at, size);
}
void markUsed(void* at, std::size_t size)
{
    __asan_unpoison_memory_region(at, size);
}
#else
void markUnused(void*, std::size_t) {}
void markUsed(void*, std::size_t) {}
#endif

constexpr std::size_t Grain = 8;     // every record type is aligned to at most 8
constexpr std::size_t Largest = 1024; // larger records come from the heap
// A little under 256 KB, so that a block with the heap's header on it still
// fills whole pages.
constexpr std::size_t BlockBytes = (std::size_t(256) << 10) - 64;

struct FreeRecord
{
    FreeRecord* next;
};

struct SizeClass
{
    FreeRecord* free = nullptr;
    char* next = nullptr; // the unused rest of the newest block
    char* end = nullptr;
};

struct Pools
{
    std::atomic_flag busy;
    std::array<SizeClass, Largest / Grain + 1> classes{};
};

// Never destroyed: a record may be freed while the program ends.
Pools& pools()
{
    static Pools* const p = new Pools;
    return *p;
}

// The program makes and frees records on one thread; the lock costs little
// and keeps the pools whole should that ever change.
class Lock
{
  public:
    explicit Lock(std::atomic_flag& flag) : flag_(flag)
    {
        while (flag_.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Lock() { flag_.clear(std::memory_order_release); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    std::atomic_flag& flag_;
};

std::size_t rounded(std::size_t size)
{
    return (size + Grain - 1) / Grain * Grain;
}

} // namespace

void* allocate(std::size_t size)
{
    if (size > Largest) return ::operator new(size);
    size = rounded(size);
    Pools& p = pools();
    Lock lock(p.busy);
    SizeClass& c = p.classes[size / Grain];
    if (FreeRecord* record = c.free) {
        markUsed(record, size);
        c.free = record->next;
        return record;
    }
    if (std::size_t(c.end - c.next) < size) {
        c.next = static_cast<char*>(::operator new(BlockBytes));
        c.end = c.next + BlockBytes;
        markUnused(c.next, BlockBytes);
    }
    void* record = c.next;
    c.next += size;
    markUsed(record, size);
    return record;
}

void release(void* record, std::size_t size) noexcept
{
    if (!record) return;
    if (size > Largest) {
        ::operator delete(record);
        return;
    }
    size = rounded(size);
    Pools& p = pools();
    Lock lock(p.busy);
    SizeClass& c = p.classes[size / Grain];
    c.free = new (record) FreeRecord{c.free};
    markUnused(record, size);
}

} // namespace qm::record_pool
