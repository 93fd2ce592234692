#include "store/parallel_jobs.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace qm {

namespace {

// The helpers' threads are kept between runs: starting a thread costs about
// as much as a share of the smaller jobs (aging the customers, checking the
// order of what was read), which run on every open and change of date.
QThreadPool& helperPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(int(std::max(1u, std::thread::hardware_concurrency())));
        made->setExpiryTimeout(60000);
        return made;
    }();
    return *pool;
}

} // namespace

void RunJobsInParallel(const std::vector<std::function<void()>>& jobs, bool large, unsigned mostThreads)
{
    // Reading the records of a large company is bound by the memory more than
    // by the processor; a few threads reading at once finish it in a fraction
    // of the time. Small work is done here at once.
    std::atomic<size_t> next{0};
    // A job that raises (an amount out of range while aging) must not end
    // the program from a helper thread: the first failure is kept, the
    // remaining jobs are skipped, and it is raised here once all have ended.
    std::mutex failedLock;
    std::exception_ptr failed;
    std::atomic<bool> stop{false};
    auto work = [&] {
        for (size_t i = next++; i < jobs.size() && !stop; i = next++) {
            try {
                jobs[i]();
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failedLock);
                if (!failed) failed = std::current_exception();
                stop = true;
            }
        }
    };
    QSemaphore finished;
    int helpers = 0;
    if (large && jobs.size() > 1) {
        const unsigned threads = std::min(mostThreads, std::max(1u, std::thread::hardware_concurrency()));
        // Only a thread that is free now is taken: a helper never waits in a
        // queue behind other work (nor behind a run that waits for this one),
        // and whatever no helper takes, this thread does.
        for (unsigned t = 1; t < threads && t < jobs.size(); ++t) {
            if (!helperPool().tryStart([&] {
                    work();
                    finished.release();
                }))
                break;
            ++helpers;
        }
    }
    work();
    finished.acquire(helpers);
    if (failed) std::rethrow_exception(failed);
}

} // namespace qm
