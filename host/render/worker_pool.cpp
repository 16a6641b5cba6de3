/*
 * Shares a job's indices between the caller and the workers through one atomic counter. run
 * publishes the job under lock_, wakes the workers, draws indices itself and then waits until no
 * worker is still inside. work is the loop of each worker thread, which joins an open job first
 * and otherwise takes a posted task. The destructor sets stopping_ and joins the threads before
 * the state they use goes away.
 */
#include "host/render/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "budgets/budgets.h"
#include "host/render/processor_count.h"

namespace host {

struct worker_pool::state {
    void run(int count, int threads, const std::function<void(int)>& task);
    void work();

    std::mutex run_lock_;  // one job at a time
    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;
    int refused_ = 0;
    std::string refusal_;
    const std::function<void(int)>* task_ = nullptr;
    std::atomic<int> next_{0};
    int count_ = 0;
    int joinable_ = 0;  // workers that may still join the job under way
    int busy_ = 0;      // workers inside it
    // Numbers the jobs, so that a worker can tell a new one from the one it has just left.
    std::uint64_t job_ = 0;
    std::deque<std::function<void()>> posted_;
    bool stopping_ = false;
};

worker_pool::worker_pool(int workers) : state_(std::make_unique<state>()) {
    state_->workers_.reserve(std::size_t(std::max(workers, 0)));
    for (int i = 0; i < workers; ++i) {
        try {
            state_->workers_.emplace_back([s = state_.get()] { s->work(); });
        } catch (const std::system_error& error) {
            // If the third of five fails to start, i is 2 and 5 - 2 = 3 count as refused.
            state_->refused_ = workers - i;
            state_->refusal_ = error.code().message();
            break;
        }
    }
}

worker_pool::~worker_pool() {
    state& s = *state_;
    {
        // Without the lock, a worker that has just checked stopping_ and is about to sleep could
        // miss the wake-up.
        std::lock_guard<std::mutex> guard(s.lock_);
        s.stopping_ = true;
    }
    s.wake_.notify_all();
    for (std::thread& worker : s.workers_) worker.join();
}

worker_pool& worker_pool::shared() {
    static worker_pool pool(int(std::min<std::uint64_t>(std::uint64_t(usable_processor_count() - 1),
                                                        budgets::limit(budgets::worker_threads))));
    return pool;
}

void worker_pool::run(int count, int threads, const std::function<void(int)>& task) { state_->run(count, threads, task); }

int worker_pool::worker_count() const { return int(state_->workers_.size()); }

int worker_pool::refused_count() const { return state_->refused_; }

const std::string& worker_pool::refusal() const { return state_->refusal_; }

void worker_pool::post(std::function<void()> task) {
    state& s = *state_;
    if (s.workers_.empty()) {
        task();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(s.lock_);
        s.posted_.push_back(std::move(task));
    }
    s.wake_.notify_one();
}

void worker_pool::state::run(int count, int threads, const std::function<void(int)>& task) {
    // The caller is one of the threads and takes tasks too: 4 threads, 5 workers and 3 tasks give
    // min(3, 5, 2) = 2 helpers.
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
    // Every index has been taken by now, though workers may still be running theirs. Closing the
    // job before the wait keeps a late worker from reading task_ once run has returned.
    std::unique_lock<std::mutex> guard(lock_);
    joinable_ = 0;  // a worker waking only now has nothing left to do
    done_.wait(guard, [&] { return busy_ == 0; });
    task_ = nullptr;
}

void worker_pool::state::work() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        const auto job_open = [&] { return job_ != seen && joinable_ > 0; };
        wake_.wait(guard, [&] { return stopping_ || job_open() || !posted_.empty(); });
        if (stopping_) return;
        if (!job_open()) {
            std::function<void()> task = std::move(posted_.front());
            posted_.pop_front();
            guard.unlock();
            task();
            guard.lock();
            continue;
        }
        // Remembering the number keeps this worker from taking a second of the job's places.
        seen = job_;
        --joinable_;
        ++busy_;
        // The reference stays good without the lock because run cannot return while busy_ counts
        // this worker.
        const std::function<void(int)>& task = *task_;
        const int count = count_;
        guard.unlock();
        for (int i; (i = next_++) < count;) task(i);
        guard.lock();
        if (--busy_ == 0) done_.notify_all();
    }
}

void worker_pool::wait_until(const std::atomic<int>& done, int count) {
    // The acquire load pairs with a release increment in the finishing task, so that what the task
    // wrote is visible here.
    for (int spins = 0; done.load(std::memory_order_acquire) < count;)
        if (++spins > 2000) std::this_thread::yield();
}

}  // namespace host
