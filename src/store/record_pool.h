#pragma once

#include <cstddef>

namespace qm {

// Records of the kinds a company holds by the hundred thousand (document
// headers and lines, ledger entries) come from large blocks shared by all
// records of one size, instead of one heap allocation each: that saves the
// allocator's header and rounding on every record, and most of the time of
// opening a large company. Freed records are reused by the next of their
// size, on whichever thread; the blocks, cut from slabs of large pages, stay
// with the program. Several threads may make and free records at once.
namespace record_pool {
void* allocate(std::size_t size);
void release(void* record, std::size_t size) noexcept;

// While one lives on a thread, the records that thread frees are held back,
// and are given back in the order of their places in memory when the last
// one ends. A company freed whole is then made again, by the next company
// read, in the order its memory lies in. Given back in the order they were
// freed, they would come back a little more scattered after each company
// read and freed, until reading or comparing a company's records in their
// order fetched each from elsewhere.
class FreeInPlaceOrder
{
  public:
    FreeInPlaceOrder();
    ~FreeInPlaceOrder();
    FreeInPlaceOrder(const FreeInPlaceOrder&) = delete;
    FreeInPlaceOrder& operator=(const FreeInPlaceOrder&) = delete;
};
} // namespace record_pool

// The base of a pooled record type; it adds nothing to the record.
struct PooledRecord
{
    static void* operator new(std::size_t size) { return record_pool::allocate(size); }
    static void operator delete(void* record, std::size_t size) noexcept { record_pool::release(record, size); }
};

} // namespace qm
