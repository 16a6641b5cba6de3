#include "host/render/worker_pool.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <set>
#include <thread>

namespace host {
namespace {

TEST(worker_pool, runs_every_task_once_on_no_more_threads_than_asked) {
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
            ASSERT_LE(int(seen.size()), std::min(threads, 6));
        }
    }
}

TEST(worker_pool, a_task_may_wait_for_the_tasks_before_it) {
    worker_pool pool(3);
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> finished{0};
        std::vector<int> order;
        std::mutex lock;
        pool.run(30, 4, [&](int i) {
            // Each task waits for every lower one: handing them out of order would hang here.
            while (finished.load() < i) std::this_thread::yield();
            {
                std::lock_guard<std::mutex> guard(lock);
                order.push_back(i);
            }
            ++finished;
        });
        ASSERT_EQ(order.size(), 30u);
        for (int i = 0; i < 30; ++i) ASSERT_EQ(order[i], i);
    }
}

TEST(worker_pool, a_job_without_tasks_returns_at_once) {
    worker_pool pool(2);
    int calls = 0;
    pool.run(0, 3, [&](int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

// Counts down to zero, and lets a test wait for that.
class countdown {
public:
    explicit countdown(int count) : count_(count) {}
    void done() {
        std::lock_guard<std::mutex> guard(lock_);
        if (--count_ == 0) zero_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> guard(lock_);
        zero_.wait(guard, [&] { return count_ == 0; });
    }

private:
    std::mutex lock_;
    std::condition_variable zero_;
    int count_;
};

TEST(worker_pool, posted_tasks_run_on_a_worker_in_the_order_posted) {
    worker_pool pool(1);
    std::vector<int> order;
    std::set<std::thread::id> threads;
    countdown finished(40);
    for (int i = 0; i < 40; ++i)
        pool.post([&, i] {
            order.push_back(i);  // one worker: the tasks never overlap
            threads.insert(std::this_thread::get_id());
            finished.done();
        });
    finished.wait();
    for (int i = 0; i < 40; ++i) ASSERT_EQ(order[i], i);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(worker_pool, a_pool_without_workers_runs_a_posted_task_at_once_on_the_caller) {
    worker_pool pool(0);
    std::thread::id ran_on;
    pool.post([&] { ran_on = std::this_thread::get_id(); });
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

// In a child process whose user may run only `tasks` tasks (itself and its threads), as a
// container's pids limit or a cluster's job limit allows: answers what body exits with.
int under_task_limit(int tasks, int (*body)()) {
    const pid_t child = fork();
    if (child == 0) {
        // A user of its own, so that no other process counts against the limit; root is never limited.
        if (geteuid() == 0 && (setgid(60000 + getpid() % 5000) != 0 || setuid(60000 + getpid() % 5000) != 0)) _exit(100);
        const rlimit limit{rlim_t(tasks), rlim_t(tasks)};
        if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(101);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(worker_pool, runs_with_the_workers_the_system_lets_it_start) {
    // Room for the process and two threads: of five workers, three are refused.
    EXPECT_EQ(under_task_limit(3,
                               [] {
                                   worker_pool pool(5);
                                   if (pool.worker_count() != 2 || pool.refused_count() != 3) return 1;
                                   if (pool.refusal() != std::error_code(EAGAIN, std::generic_category()).message())
                                       return 2;
                                   std::atomic<int> ran{0};
                                   pool.run(100, 8, [&](int) { ++ran; });
                                   return ran == 100 ? 0 : 3;
                               }),
              0);
    // None at all: every task runs on the caller, posted ones too.
    EXPECT_EQ(under_task_limit(1,
                               [] {
                                   worker_pool pool(4);
                                   if (pool.worker_count() != 0 || pool.refused_count() != 4) return 1;
                                   std::atomic<int> ran{0};
                                   pool.run(10, 4, [&](int) { ++ran; });
                                   pool.post([&] { ++ran; });
                                   return ran == 11 ? 0 : 3;
                               }),
              0);
}

TEST(worker_pool, a_job_gets_done_while_posted_tasks_hold_workers) {
    worker_pool pool(3);
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    countdown held(2), ended(2);
    for (int i = 0; i < 2; ++i)
        pool.post([&] {
            held.done();
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return release; });
            ended.done();
        });
    held.wait();
    // Two of the three workers wait in posted tasks: the job has the caller and the third.
    std::atomic<int> runs{0};
    std::set<std::thread::id> seen;
    pool.run(200, 4, [&](int) {
        ++runs;
        std::lock_guard<std::mutex> guard(lock);
        seen.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(runs.load(), 200);
    EXPECT_LE(seen.size(), 2u);
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    changed.notify_all();
    ended.wait();
}

TEST(worker_pool, wait_until_returns_once_the_count_is_reached) {
    std::atomic<int> done{0};
    std::thread counter([&] {
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            done.fetch_add(1, std::memory_order_release);
        }
    });
    worker_pool::wait_until(done, 3);
    EXPECT_EQ(done.load(), 3);
    counter.join();
    worker_pool::wait_until(done, 2);  // passed already: returns at once
}

}  // namespace
}  // namespace host
