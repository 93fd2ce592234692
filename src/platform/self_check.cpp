/*
 * Keeps two process-wide test settings in relaxed atomics: threads may set and read them without a
 * lock, but a change orders no other memory.
 */
#include "platform/self_check.h"

#include <atomic>

namespace qm {

namespace {
std::atomic<bool> checkEverySave{false};
std::atomic<int> piecesForEveryOpen{0};
}

void SetPiecesForEveryOpen(int pieces)
{
    // A negative count is stored as 0, so -3 reads back as 0.
    piecesForEveryOpen.store(pieces > 0 ? pieces : 0, std::memory_order_relaxed);
}

int PiecesForEveryOpen()
{
    return piecesForEveryOpen.load(std::memory_order_relaxed);
}

void SetCheckEverySave(bool on)
{
    checkEverySave.store(on, std::memory_order_relaxed);
}

bool CheckEverySave()
{
    return checkEverySave.load(std::memory_order_relaxed);
}

} // namespace qm
