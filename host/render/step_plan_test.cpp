/*
 * Runs small plans on worker pools and checks the order of their tasks, the waits inside them and
 * the exceptions that come out. Tasks report through captured counters and flags, which are
 * checked once run has returned and no task is still going. Where two tasks must be in progress at
 * once the plan gets three threads; several other tests repeat with a single thread, where tasks
 * simply follow one another in the order added.
 */
#include "host/render/step_plan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <stdexcept>
#include <thread>

namespace host {
namespace {

// A flag one task raises and another waits for, at most a few seconds: a scheduler that
// serialises what should overlap fails the test instead of hanging it.
class signal {
public:
    void raise() {
        std::lock_guard<std::mutex> guard(lock_);
        raised_ = true;
        changed_.notify_all();
    }
    bool wait() {
        std::unique_lock<std::mutex> guard(lock_);
        // False means the time ran out. The predicate also covers a raise that came before the
        // wait, which would otherwise be missed.
        return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return raised_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool raised_ = false;
};

TEST(step_plan, a_step_starts_only_once_the_steps_it_comes_after_are_done) {
    worker_pool pool(4);
    for (int threads : {1, 5})
        for (int round = 0; round < 50; ++round) {
            // early counts the tasks that ran before a step they depend on was complete; it has to
            // stay 0.
            std::atomic<int> first{0}, second{0}, early{0};
            step_plan steps;
            const auto a = steps.add(7, [&](int) {
                std::this_thread::yield();
                ++first;
            });
            // A step without tasks is finished from the start and does not pass on its own
            // dependency, so b names a as well.
            const auto none = steps.add(0, [&](int) { ++early; }, {a});
            const auto b = steps.add(5, [&](int) {
                early += first != 7;
                ++second;
            }, {none, a});
            steps.add(3, [&](int) { early += second != 5; }, {b});
            steps.add(4, [&](int) { early += first != 7; }, {a});
            steps.run(threads, pool);
            ASSERT_EQ(early.load(), 0);
            ASSERT_EQ(first.load(), 7);
            ASSERT_EQ(second.load(), 5);
        }
}

TEST(step_plan, a_step_that_does_not_need_another_runs_beside_it) {
    worker_pool pool(3);
    step_plan steps;
    signal later_ran;
    // A plain bool is enough: one task writes it, and it is read only after run has returned.
    bool saw_it = false;
    const auto a = steps.add(1, [](int) {});
    // b waits inside for c, added after it: c must not wait for b.
    steps.add(1, [&](int) { saw_it = later_ran.wait(); }, {a});
    steps.add(1, [&](int) { later_ran.raise(); }, {a});
    steps.run(3, pool);
    EXPECT_TRUE(saw_it);
}

TEST(step_plan, an_overlapping_step_starts_early_and_waits_inside_for_what_it_declared) {
    worker_pool pool(3);
    step_plan steps;
    signal started_early;
    std::atomic<int> drawn{0};
    bool map_waited = false, all_drawn_after_wait = true;
    const auto map = steps.add(1, [&](int) {
        map_waited = started_early.wait();  // only ends if the next step has begun
        ++drawn;
    });
    steps.add(4, [&](int i, const step_plan::overlap& overlap) {
        // Raised before waiting: in the other order this task would wait for map while map waited
        // for the signal, until that timed out.
        if (i == 0) started_early.raise();
        overlap.wait_for(map);
        if (drawn != 1) all_drawn_after_wait = false;
    }, {}, {map});
    steps.run(3, pool);
    EXPECT_TRUE(map_waited);
    EXPECT_TRUE(all_drawn_after_wait);
}

TEST(step_plan, waiting_for_a_step_not_declared_is_refused) {
    for (int threads : {1, 3}) {
        step_plan steps;
        const auto a = steps.add(2, [](int) {});
        const auto b = steps.add(2, [](int) {});
        // b was added earlier and is a valid step, but only a is declared, and the declared list
        // decides. The exception starts inside the task and reaches the caller through run.
        steps.add(1, [&](int, const step_plan::overlap& overlap) { overlap.wait_for(b); }, {}, {a});
        EXPECT_THROW(steps.run(threads), std::logic_error);
    }
}

TEST(step_plan, a_step_may_need_only_steps_added_before_it) {
    step_plan other;
    other.add(1, [](int) {});
    const auto foreign = other.add(1, [](int) {});
    step_plan steps;
    // An id is just an index: foreign is 1 while this plan holds no steps, so it is out of range.
    // The check comes before the step is stored, so the next add meets an empty plan too.
    EXPECT_THROW(steps.add(1, [](int) {}, {foreign}), std::logic_error);
    EXPECT_THROW(steps.add(1, [](int, const step_plan::overlap&) {}, {}, {foreign}), std::logic_error);
}

TEST(step_plan, a_task_that_throws_stops_the_steps_after_it_and_its_exception_is_thrown) {
    worker_pool pool(4);
    for (int threads : {1, 5}) {
        std::atomic<int> after_failure{0}, waited_then_ran{0};
        step_plan steps;
        const auto failing = steps.add(6, [](int i) {
            if (i == 2) throw std::runtime_error("no memory for the triangles");
        });
        steps.add(8, [&](int) { ++after_failure; }, {failing});
        steps.add(3, [&](int, const step_plan::overlap& overlap) {
            // If this task is already running, the wait ends once all six tasks are counted, the
            // failed one included, and then throws to leave the task before the increment. That
            // inner exception must not replace the runtime_error.
            overlap.wait_for(failing);
            ++waited_then_ran;
        }, {}, {failing});
        try {
            steps.run(threads, pool);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "no memory for the triangles");
        }
        EXPECT_EQ(after_failure.load(), 0) << threads;
        EXPECT_EQ(waited_then_ran.load(), 0) << threads;
    }
}

// A step of count 0 and a plan with no steps both give the pool zero tasks, and run has to return
// for either.
TEST(step_plan, a_plan_without_tasks_runs) {
    step_plan steps;
    steps.add(0, [](int) { FAIL(); });
    steps.run(4);
    step_plan empty;
    empty.run(4);
}

}  // namespace
}  // namespace host
