#pragma once
// A fixed set of worker threads that the renderer hands its bands to, so a frame costs no
// thread start-ups. The caller works too; each job's tasks are taken one by one as workers
// come free, which keeps them busy however unevenly the work is spread. Where the C++
// runtime has no threads (the Windows host's), every task runs on the caller instead.
#include <functional>
#include <memory>

namespace host {

class worker_pool {
public:
    explicit worker_pool(int workers);
    ~worker_pool();
    worker_pool(const worker_pool&) = delete;
    worker_pool& operator=(const worker_pool&) = delete;

    // Runs task(i) for every i in [0, count) on at most `threads` threads, the caller's
    // included, and returns when all are done. Tasks start in the order of i, so a task may
    // wait for lower ones to finish. Tasks must not throw.
    void run(int count, int threads, const std::function<void(int)>& task);

    // One worker fewer than the usable processors, started at first use.
    static worker_pool& shared();

    struct state;

private:
    std::unique_ptr<state> state_;
};

}  // namespace host
