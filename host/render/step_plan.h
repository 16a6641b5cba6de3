#pragma once
// A job for the worker pool in named steps: each step is a number of tasks and declares the
// steps it needs. Its tasks start once every task of the steps it comes `after` has finished;
// a step may instead start early and wait part way through a task for a step it `overlaps`.
// A step can name only steps added before it, and the pool hands tasks out in the order they
// were added, so every wait is for tasks that a running thread holds: the waits always end.
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "host/render/worker_pool.h"

namespace host {

class step_plan {
public:
    // A step of this plan, as add returned it.
    struct step_id {
        std::size_t index;
    };

    // What a task of an overlapping step may wait for: the steps it declared.
    class overlap {
    public:
        // Returns once every task of `step` has finished. Throws std::logic_error for a step
        // not declared, and stops the task (quietly) when another task has failed.
        void wait_for(step_id step) const;

    private:
        friend class step_plan;
        overlap(const step_plan& plan, const std::vector<step_id>& declared) : plan_(plan), declared_(declared) {}
        const step_plan& plan_;
        const std::vector<step_id>& declared_;
    };

    // Adds a step whose task(i), for i in [0, count), starts once the steps `after` are done.
    step_id add(int count, std::function<void(int)> task, std::vector<step_id> after = {});
    // Adds a step whose tasks start once the steps `after` are done and wait for the steps
    // `overlaps` themselves, through the overlap handed to them.
    step_id add(int count, std::function<void(int, const overlap&)> task, std::vector<step_id> after,
                std::vector<step_id> overlaps);

    // Runs every step on at most `threads` threads (the caller's included) and returns when
    // all tasks have finished. A task that throws stops the tasks not yet started; the first
    // exception is thrown here once the others have stopped.
    void run(int threads, worker_pool& pool = worker_pool::shared());

private:
    struct step {
        int count;
        std::function<void(int, const overlap&)> task;
        std::vector<step_id> after, overlaps;
        int first_task;  // of the whole job
        std::unique_ptr<std::atomic<int>> finished;
    };
    void check(const std::vector<step_id>& steps) const;
    void wait_for(step_id step) const;
    void run_task(int index);

    std::vector<step> steps_;
    int tasks_ = 0;
    std::atomic<bool> failed_{false};
    std::atomic<bool> failure_claimed_{false};  // by the task whose exception is kept
    std::exception_ptr failure_;  // read once every task has finished
};

}  // namespace host
