/*
 * Checks that run() calls each index exactly once, stays within the threads it was given and makes
 * no call for an empty job.
 */
#include "host/worker_pool.h"

#include <gtest/gtest.h>

#include <set>

namespace host {
namespace {

TEST(WorkerPool, RunsEveryTaskOnceOnNoMoreThreadsThanAsked) {
    worker_pool pool(5);
    for (int threads : {1, 2, 6, 20}) {
        for (int round = 0; round < 50; ++round) {
            std::vector<std::atomic<int>> runs(37);
            std::mutex lock;
            std::set<std::thread::id> seen;
            pool.run(37, threads, [&](int i) {
                ++runs[i];
                std::lock_guard<std::mutex> guard(lock);
                seen.insert(std::this_thread::get_id());
            });
            for (auto& r : runs) ASSERT_EQ(r.load(), 1);
            // Only an upper bound holds, since a worker that wakes late may find no index left.
            // The 6 is five workers plus the caller, which caps the request for 20.
            ASSERT_LE(int(seen.size()), std::min(threads, 6));
        }
    }
}

TEST(WorkerPool, AJobWithoutTasksReturnsAtOnce) {
    worker_pool pool(2);
    int calls = 0;
    pool.run(0, 3, [&](int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace host
