#pragma once

#include <functional>
#include <vector>

namespace qm {

// Runs the jobs on a few threads (this one among them, at most mostThreads)
// when the work is large, and returns when all are done; on this thread alone
// when the work is small or threads cannot be had. Jobs are started in their
// order. The first exception a job raises, on whichever thread, is raised
// here once every job started has ended.
void RunJobsInParallel(const std::vector<std::function<void()>>& jobs, bool large, unsigned mostThreads = 4);

} // namespace qm
