#include "store/save_reuse.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace qm {

void RunJobsInParallel(const std::vector<std::function<void()>>& jobs, bool large, unsigned mostThreads)
{
    // Reading the records of a large company is bound by the memory more than
    // by the processor; a few threads reading at once finish it in a fraction
    // of the time. Small work is done here at once.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++)
            jobs[i]();
    };
    std::vector<std::thread> helpers;
    if (large && jobs.size() > 1) {
        const unsigned threads = std::min(mostThreads, std::max(1u, std::thread::hardware_concurrency()));
        try {
            for (unsigned t = 1; t < threads && t < jobs.size(); ++t)
                helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer helpers, or none: this thread does the rest.
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace qm
