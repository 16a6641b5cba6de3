#include "host/render/step_plan.h"

#include <algorithm>
#include <stdexcept>

namespace host {

namespace {

// Thrown inside a task that waited for a step when another task had failed: it ends the task
// without being reported, the other task's exception is.
struct abandoned {};

}  // namespace

void step_plan::check(const std::vector<step_id>& steps) const {
    for (step_id s : steps)
        if (s.index >= steps_.size()) throw std::logic_error("step_plan: a step may need only steps added before it");
}

step_plan::step_id step_plan::add(int count, std::function<void(int)> task, std::vector<step_id> after) {
    return add(count, [task = std::move(task)](int i, const overlap&) { task(i); }, std::move(after), {});
}

step_plan::step_id step_plan::add(int count, std::function<void(int, const overlap&)> task, std::vector<step_id> after,
                                  std::vector<step_id> overlaps) {
    check(after);
    check(overlaps);
    count = std::max(0, count);
    steps_.push_back({count, std::move(task), std::move(after), std::move(overlaps), tasks_,
                      std::make_unique<std::atomic<int>>(0)});
    tasks_ += count;
    return {steps_.size() - 1};
}

void step_plan::wait_for(step_id s) const {
    const step& awaited = steps_[s.index];
    worker_pool::wait_until(*awaited.finished, awaited.count);
}

void step_plan::overlap::wait_for(step_id s) const {
    if (std::none_of(declared_.begin(), declared_.end(), [&](step_id d) { return d.index == s.index; }))
        throw std::logic_error("step_plan: a task may wait only for the steps its step overlaps");
    plan_.wait_for(s);
    if (plan_.failed_.load(std::memory_order_acquire)) throw abandoned{};
}

void step_plan::run_task(int index) {
    // The step whose tasks hold this index: the last to start at or before it.
    auto it = std::upper_bound(steps_.begin(), steps_.end(), index,
                               [](int i, const step& s) { return i < s.first_task; });
    step& s = *--it;
    // Tasks start in order, so every task of an earlier step has been taken by a thread that
    // is doing it now: these waits end.
    for (step_id before : s.after) wait_for(before);
    if (!failed_.load(std::memory_order_acquire)) {
        try {
            s.task(index - s.first_task, overlap(*this, s.overlaps));
        } catch (const abandoned&) {
        } catch (...) {
            // Not a mutex: the Windows runtime's C++ library has none.
            if (!failure_claimed_.exchange(true)) failure_ = std::current_exception();
            failed_.store(true, std::memory_order_release);
        }
    }
    // Counted as finished even when skipped or failed, so that no wait is left hanging.
    s.finished->fetch_add(1, std::memory_order_release);
}

void step_plan::run(int threads, worker_pool& pool) {
    pool.run(tasks_, threads, [&](int index) { run_task(index); });
    if (failure_) std::rethrow_exception(failure_);
}

}  // namespace host
