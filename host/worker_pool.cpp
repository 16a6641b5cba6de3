/*
 * Shares indexed jobs and single posted tasks among a fixed set of threads. run() publishes one
 * job under lock_, wakes the workers and draws indices from next_ beside them; work() prefers
 * joining a job to taking a posted task. Only helpers of a job count in busy_, so run() does not
 * wait for posted tasks.
 */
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
    // With 8 threads asked for, 3 workers and 3 tasks this gives min(7, 3, 2) = 2. No tasks give
    // -1, and the plain loop then does nothing.
    int helpers = std::min({threads - 1, int(workers_.size()), count - 1});
    if (helpers <= 0) {
        for (int i = 0; i < count; ++i) task(i);
        return;
    }
    // Held for the whole job, as there is one set of job fields. A task must not start a shared
    // job on its own pool: it would wait for the job it belongs to.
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
    // All indices are taken by now, but helpers may still be running theirs through the caller's
    // `task`.
    done_.wait(guard, [&] { return busy_ == 0; });
    task_ = nullptr;
}

void worker_pool::post(std::function<void()> task) {
    if (workers_.empty()) {
        task();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        posted_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void worker_pool::work() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        const auto job_open = [&] { return job_ != seen && joinable_ > 0; };
        wake_.wait(guard, [&] { return stopping_ || job_open() || !posted_.empty(); });
        // Tested before the queue, so posted tasks not yet begun when the pool is destroyed are
        // not run.
        if (stopping_) return;
        if (!job_open()) {
            std::function<void()> task = std::move(posted_.front());
            posted_.pop_front();
            guard.unlock();
            task();
            guard.lock();
            continue;
        }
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
