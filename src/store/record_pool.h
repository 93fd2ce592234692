#pragma once

#include <cstddef>

namespace qm {

// Records of the kinds a company holds by the hundred thousand (document
// headers and lines, ledger entries) come from large blocks shared by all
// records of one size, instead of one heap allocation each: that saves the
// allocator's header and rounding on every record, and most of the time of
// opening a large company. Freed records are reused by the next of their
// size, on whichever thread; the blocks stay with the program. Several
// threads may make and free records at once.
namespace record_pool {
void* allocate(std::size_t size);
void release(void* record, std::size_t size) noexcept;
} // namespace record_pool

// The base of a pooled record type; it adds nothing to the record.
struct PooledRecord
{
    static void* operator new(std::size_t size) { return record_pool::allocate(size); }
    static void operator delete(void* record, std::size_t size) noexcept { record_pool::release(record, size); }
};

} // namespace qm
