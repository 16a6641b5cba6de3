#include "host/worker_pool.h"

#include <algorithm>

#include "host/processor_count.h"

namespace host {

worker_pool::worker_pool(int workers) {
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

worker_pool::~worker_pool() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

worker_pool& worker_pool::shared() {
    static worker_pool pool(usable_processor_count() - 1);
    return pool;
}

void worker_pool::run(int count, int threads, const std::function<void(int)>& task) {
    int helpers = std::min({threads - 1, int(workers_.size()), count - 1});
    if (helpers <= 0) {
        for (int i = 0; i < count; ++i) task(i);
        return;
    }
    std::lock_guard<std::mutex> one_job(run_lock_);
    {
        std::lock_guard<std::mutex> guard(lock_);
        task_ = &task;
        count_ = count;
        next_ = 0;
        joinable_ = helpers;
        ++job_;
    }
    wake_.notify_all();
    for (int i; (i = next_++) < count;) task(i);
    std::unique_lock<std::mutex> guard(lock_);
    joinable_ = 0;  // a worker waking only now has nothing left to do
    done_.wait(guard, [&] { return busy_ == 0; });
    task_ = nullptr;
}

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
        for (std::size_t before = 0; before < after; ++before) wait_until(finished[before], first[before + 1] - first[before]);
        steps[k].task(index - first[k]);
        finished[k].fetch_add(1, std::memory_order_release);
    });
}

void worker_pool::wait_until(const std::atomic<int>& done, int count) {
    for (int spins = 0; done.load(std::memory_order_acquire) < count;)
        if (++spins > 2000) std::this_thread::yield();
}

void worker_pool::work() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard, [&] { return stopping_ || (job_ != seen && joinable_ > 0); });
        if (stopping_) return;
        seen = job_;
        --joinable_;
        ++busy_;
        const std::function<void(int)>& task = *task_;
        const int count = count_;
        guard.unlock();
        for (int i; (i = next_++) < count;) task(i);
        guard.lock();
        if (--busy_ == 0) done_.notify_all();
    }
}

}  // namespace host
