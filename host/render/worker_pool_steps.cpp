// Steps of one job on the pool, with or without threads: one run whose tasks wait at the start
// of their step for the steps before.
#include <algorithm>

#include "host/render/worker_pool.h"

namespace host {

void worker_pool::run_steps(const std::vector<step>& steps, int threads) {
    std::vector<int> first(steps.size() + 1, 0);
    for (std::size_t k = 0; k < steps.size(); ++k) first[k + 1] = first[k] + std::max(0, steps[k].count);
    std::vector<std::atomic<int>> finished(steps.size());
    for (auto& f : finished) f.store(0, std::memory_order_relaxed);
    run(first.back(), threads, [&](int index) {
        std::size_t k = 0;
        while (index >= first[k + 1]) ++k;
        // Tasks start in order, so every task of the steps before has been taken by a thread
        // that is doing it now: this wait ends. (Each step is waited for: one may be empty.)
        const std::size_t after = steps[k].starts_after < 0 ? k : std::min<std::size_t>(k, steps[k].starts_after);
        for (std::size_t before = 0; before < after; ++before)
            wait_until(finished[before], first[before + 1] - first[before]);
        steps[k].task(index - first[k]);
        finished[k].fetch_add(1, std::memory_order_release);
    });
}

}  // namespace host
