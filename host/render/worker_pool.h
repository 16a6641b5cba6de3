#pragma once
// A fixed set of worker threads that the renderer hands its bands to, so a frame costs no
// thread start-ups. The caller works too; each job's tasks are taken one by one as workers
// come free, which keeps them busy however unevenly the work is spread. Work that runs beside
// the caller (the movie output's encoding) is posted to the same workers, so that together
// they never ask for more threads than there are processors. Where the C++ runtime has no
// threads (the Windows host's), every task runs on the caller instead.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

class worker_pool {
public:
    // Starts as many of `workers` as the system lets it (a process or thread limit may refuse
    // some or all of them); the pool runs with those, down to the caller alone.
    explicit worker_pool(int workers);
    ~worker_pool();
    worker_pool(const worker_pool&) = delete;
    worker_pool& operator=(const worker_pool&) = delete;

    // Runs task(i) for every i in [0, count) on at most `threads` threads, the caller's
    // included, and returns when all are done. Tasks start in the order of i, so a task may
    // wait for lower ones to finish. Tasks must not throw.
    void run(int count, int threads, const std::function<void(int)>& task);

    // Queues a task to run beside the caller on the first worker free of run's jobs: a worker
    // between tasks joins a job before it takes a posted task. Posted tasks start in the order
    // posted. A pool without workers runs the task at once on the caller. Posted tasks must
    // not throw, and whoever posts one waits for it: those still queued when the pool ends
    // are dropped.
    void post(std::function<void()> task);

    int worker_count() const;
    // The workers asked for that could not be started, and the system's reason ("" when none).
    int refused_count() const;
    const std::string& refusal() const;

    // Waits until `done` reaches `count`: spinning a few microseconds, then yielding (a yield
    // at once, on a busy machine, can hand the processor to another program for a whole
    // time slice). Where tasks run in order on the caller, whatever one waits for is done.
    static void wait_until(const std::atomic<int>& done, int count);

    // One worker fewer than the usable processors (at most the worker-thread budget), started
    // at first use.
    static worker_pool& shared();

    struct state;

private:
    std::unique_ptr<state> state_;
};

}  // namespace host
