#include "platform/self_check.h"

#include <atomic>

namespace qm {

namespace {
std::atomic<bool> checkEverySave{false};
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
