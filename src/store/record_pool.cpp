#include "store/record_pool.h"

#include "platform/large_pages.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <vector>
#include <thread>

#ifdef __has_include
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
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
// The leak check reads the heap's blocks for the pointers they hold, but not
// memory the program maps itself: each slab is read as well, or the heap
// texts and lines only records point to would be taken for leaks.
void noteSlab(void* at, std::size_t size)
{
    __lsan_register_root_region(at, size);
}
#else
void markUnused(void*, std::size_t) {}
void markUsed(void*, std::size_t) {}
void noteSlab(void*, std::size_t) {}
#endif

constexpr std::size_t Grain = 8;     // every record type is aligned to at most 8
constexpr std::size_t Largest = 1024; // larger records come from the heap
constexpr std::size_t BlockBytes = std::size_t(256) << 10;
// The blocks of all sizes are cut in turn from slabs of large pages: a
// company read fresh fills its blocks a large page at a time rather than a
// small page at a time. A slab is only room set aside until its blocks are
// used.
constexpr std::size_t SlabBytes = 16 * large_pages::PageBytes;

struct FreeRecord
{
    FreeRecord* next;
};

// Free records of one size, chained through their first bytes.
struct FreeChain
{
    FreeRecord* first = nullptr;
    int count = 0;
};

void pushFree(FreeChain& chain, void* record, std::size_t size)
{
    markUsed(record, sizeof(FreeRecord));
    chain.first = new (record) FreeRecord{chain.first};
    ++chain.count;
    markUnused(record, size);
}

void* popFree(FreeChain& chain, std::size_t size)
{
    FreeRecord* record = chain.first;
    markUsed(record, size);
    chain.first = record->next;
    --chain.count;
    // Freed records lie wherever their records lived: the next one is fetched
    // while this one is filled, rather than waited for when it is taken.
    if (chain.first) __builtin_prefetch(chain.first, 1);
    return record;
}

// Each thread makes and frees records from a share of its own: threads
// reading a company at once do not wait for each other at every record. A
// share is refilled from the shared pools a chain of records at a time, and
// a thread that frees more than it makes hands whole chains back, so that no
// thread sits on what the others need.
constexpr int ChainRecords = 64;

struct SizeClass
{
    FreeChain free;
    char* next = nullptr; // the unused rest of the newest block
    char* end = nullptr;
};

struct SharedClass
{
    std::vector<FreeChain> chains;
    // The number of chains, for a look without the lock.
    std::atomic<std::size_t> chainCount{0};
    char* next = nullptr;
    char* end = nullptr;
};

constexpr std::size_t Classes = Largest / Grain + 1;

struct Pools
{
    std::atomic_flag busy;
    std::array<SharedClass, Classes> classes{};
    char* slabNext = nullptr;
    char* slabEnd = nullptr;
};

// Never destroyed: a record may be freed while the program ends.
Pools& pools()
{
    static Pools* const p = new Pools;
    return *p;
}

class Lock
{
  public:
    explicit Lock(std::atomic_flag& flag) : flag_(flag)
    {
        while (flag_.test_and_set(std::memory_order_acquire)) {
            while (flag_.test(std::memory_order_relaxed))
                std::this_thread::yield();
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

// Hands a chain to the shared pools, in one step however long it is.
void handBack(FreeChain& chain, std::size_t size)
{
    if (!chain.first) return;
    Pools& p = pools();
    Lock lock(p.busy);
    SharedClass& shared = p.classes[size / Grain];
    shared.chains.push_back(chain);
    shared.chainCount.store(shared.chains.size(), std::memory_order_relaxed);
    chain = {};
}

// The places of records held back, as many as a company has of one size:
// made at every company freed, they come in large pages.
using Places = std::vector<void*, large_pages::Allocator<void*>>;

struct ThreadShare
{
    std::array<SizeClass, Classes> classes{};
    // The records freed while a FreeInPlaceOrder lives, by size, and how
    // many live.
    std::array<Places, Classes> heldBack;
    int holding = 0;
};

// Puts the places last to first in memory, eleven bits of their spread at a
// time: a company holds too many records of one size for a sort by
// comparisons to be quick.
void sortLastToFirst(Places& places)
{
    if (places.size() < 2) return;
    auto key = [](const void* p) { return ~std::uintptr_t(p); }; // the last place first
    std::uintptr_t lowest = key(places.front());
    std::uintptr_t spread = 0;
    for (const void* p : places) {
        lowest = std::min(lowest, key(p));
        spread |= key(p) ^ key(places.front());
    }
    constexpr int Bits = 11;
    constexpr std::size_t Digits = std::size_t(1) << Bits;
    Places other(places.size());
    for (int shift = 0; shift < std::numeric_limits<std::uintptr_t>::digits && (spread >> shift) != 0;
         shift += Bits) {
        std::array<std::size_t, Digits + 1> at{};
        for (const void* p : places)
            ++at[((key(p) - lowest) >> shift & (Digits - 1)) + 1];
        for (std::size_t d = 1; d <= Digits; ++d)
            at[d] += at[d - 1];
        for (void* p : places)
            other[at[(key(p) - lowest) >> shift & (Digits - 1)]++] = p;
        places.swap(other);
    }
}

// The records held back go on the share's chains from the last in memory to
// the first, so that they are taken first to last; each chain goes to the
// shared pools whole, the chain the share held before them first.
void giveBackHeld(ThreadShare& share)
{
    for (std::size_t k = 1; k < Classes; ++k) {
        Places& held = share.heldBack[k];
        if (held.empty()) continue;
        const std::size_t size = k * Grain;
        SizeClass& mine = share.classes[k];
        handBack(mine.free, size);
        try {
            sortLastToFirst(held);
        } catch (const std::bad_alloc&) {
            // Without room beside them, in their own room.
            std::sort(held.begin(), held.end(), std::greater<>());
        }
        for (void* record : held) {
            pushFree(mine.free, record, size);
            if (mine.free.count >= 2 * ChainRecords) handBack(mine.free, size);
        }
        Places().swap(held);
    }
}

// What a share holds when its thread ends goes back to the shared pools.
void giveBack(ThreadShare& share)
{
    for (std::size_t k = 1; k < Classes; ++k) {
        SizeClass& mine = share.classes[k];
        const std::size_t size = k * Grain;
        for (; std::size_t(mine.end - mine.next) >= size; mine.next += size)
            pushFree(mine.free, mine.next, size);
        handBack(mine.free, size);
    }
}

// Plain pointers stay readable while a thread's objects are destroyed, so a
// record freed after the share went back goes to the shared pools directly.
thread_local ThreadShare* threadShare = nullptr;
thread_local bool threadShareGone = false;

struct ThreadShareOwner
{
    ThreadShareOwner() { threadShare = new ThreadShare; }
    ~ThreadShareOwner()
    {
        giveBack(*threadShare);
        delete threadShare;
        threadShare = nullptr;
        threadShareGone = true;
    }
    void touch() {}
};

ThreadShare* share()
{
    if (threadShare || threadShareGone) return threadShare;
    static thread_local ThreadShareOwner owner;
    owner.touch();
    return threadShare;
}

// A block for the records of one size, taken with the pools locked.
char* newBlock(Pools& p)
{
    if (p.slabNext == p.slabEnd) {
        p.slabNext = static_cast<char*>(large_pages::Allocate(SlabBytes));
        p.slabEnd = p.slabNext + SlabBytes;
        noteSlab(p.slabNext, SlabBytes);
    }
    char* block = p.slabNext;
    p.slabNext += BlockBytes;
    return block;
}

// Fills an empty share of one size: a chain of freed records, else a piece
// of a block.
void refill(SizeClass& mine, std::size_t size)
{
    Pools& p = pools();
    Lock lock(p.busy);
    SharedClass& shared = p.classes[size / Grain];
    if (!shared.chains.empty()) {
        mine.free = shared.chains.back();
        shared.chains.pop_back();
        shared.chainCount.store(shared.chains.size(), std::memory_order_relaxed);
        return;
    }
    if (std::size_t(mine.end - mine.next) >= size) return; // the chains went meanwhile
    if (std::size_t(shared.end - shared.next) < size) {
        shared.next = newBlock(p);
        shared.end = shared.next + BlockBytes;
        markUnused(shared.next, BlockBytes);
    }
    const std::size_t take = std::min(std::size_t(shared.end - shared.next) / size, std::size_t(ChainRecords)) * size;
    mine.next = shared.next;
    mine.end = shared.next + take;
    shared.next += take;
}

} // namespace

void* allocate(std::size_t size)
{
    if (size > Largest) return ::operator new(size);
    size = rounded(size);
    ThreadShare* mine = share();
    if (!mine) {
        // Only while a thread ends: a share of one record.
        SizeClass one;
        refill(one, size);
        void* record = one.free.first ? popFree(one.free, size) : one.next;
        if (!one.free.first) {
            markUsed(record, size);
            one.next += size;
        }
        for (; std::size_t(one.end - one.next) >= size; one.next += size)
            pushFree(one.free, one.next, size);
        handBack(one.free, size);
        return record;
    }
    SizeClass& c = mine->classes[size / Grain];
    // Freed records first, wherever they were freed; then new ones.
    if (!c.free.first &&
        (std::size_t(c.end - c.next) < size ||
         pools().classes[size / Grain].chainCount.load(std::memory_order_relaxed) > 0))
        refill(c, size);
    if (c.free.first) return popFree(c.free, size);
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
    ThreadShare* mine = share();
    if (mine && mine->holding > 0) {
        Places& held = mine->heldBack[size / Grain];
        try {
            held.push_back(record);
            markUnused(record, size);
            return;
        } catch (const std::bad_alloc&) {
            // Given back at once instead, in the order it came.
        }
    }
    if (!mine) {
        FreeChain one;
        pushFree(one, record, size);
        handBack(one, size);
        return;
    }
    FreeChain& free = mine->classes[size / Grain].free;
    pushFree(free, record, size);
    if (free.count >= 2 * ChainRecords) handBack(free, size);
}

FreeInPlaceOrder::FreeInPlaceOrder()
{
    if (ThreadShare* mine = share()) ++mine->holding;
}

FreeInPlaceOrder::~FreeInPlaceOrder()
{
    ThreadShare* mine = share();
    if (mine && --mine->holding == 0) giveBackHeld(*mine);
}

} // namespace qm::record_pool
