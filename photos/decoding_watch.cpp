/*
 * Ends a decode early for one of two reasons, a stop asked for or a spent budget of processor
 * seconds. A decoder that can check for itself builds a decoding_watch on its own thread and polls
 * interruption(); any other runs inside decode_on_watched_thread, where the caller polls for it.
 * The stop test and the count of abandoned decodes are atomics shared by the whole process.
 */
#include "photos/decoding_watch.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "budgets/budgets.h"
#include "photos/rgb_picture.h"

namespace photos {

namespace {

std::atomic<bool (*)()> stopping{nullptr};
std::atomic<int> left_running{0};

// What the decoding thread and its watcher share; the thread's share outlives a watcher that left.
struct watched_decode {
    std::function<base::result<rgb_picture>()> decode;
    std::mutex lock;
    std::condition_variable finished;
    // Empty until the decode returns; written and tested only under the lock.
    std::optional<base::result<rgb_picture>> outcome;
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    bool clock_known = false;
};

double seconds_of(const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; }

timespec thread_clock() {
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now;
}

}  // namespace

const char* const decoding_stopped = "stopped while decoding";

void stop_decoding_when(bool (*stop_requested)()) { stopping = stop_requested; }

bool decoding_watch::stop_requested() {
    bool (*stop)() = stopping.load();
    return stop && stop();
}

decoding_watch::decoding_watch()
    : started_(thread_clock()), limit_seconds_(double(budgets::limit(budgets::picture_decoding_seconds))) {}

std::string decoding_watch::interruption() const {
    if (stop_requested()) return decoding_stopped;
    // The thread may have worked before this decode, so its start is subtracted: begun at 2.5 s
    // with a limit of 10, it ends past 12.5.
    if (seconds_of(thread_clock()) - seconds_of(started_) > limit_seconds_)
        return budgets::over(budgets::picture_decoding_seconds);
    return {};
}

base::result<rgb_picture> decode_on_watched_thread(std::function<base::result<rgb_picture>()> decode,
                                                   const std::string& path) {
    auto shared = std::make_shared<watched_decode>();
    shared->decode = std::move(decode);
    const double limit = double(budgets::limit(budgets::picture_decoding_seconds));
    std::thread decoding;
    try {
        decoding = std::thread([shared] {
            {
                std::lock_guard<std::mutex> held(shared->lock);
                shared->clock_known = pthread_getcpuclockid(pthread_self(), &shared->clock) == 0;
            }
            // Runs without the lock, so that the watcher can keep polling meanwhile.
            auto outcome = shared->decode();
            std::lock_guard<std::mutex> held(shared->lock);
            shared->outcome.emplace(std::move(outcome));
            shared->finished.notify_all();
        });
    } catch (const std::system_error&) {
        return shared->decode();  // no thread to be had: as it comes
    }
    std::unique_lock<std::mutex> held(shared->lock);
    for (;;) {
        // Tested before the stop and the budget, so a decode that has already ended gives its
        // result even then.
        if (shared->outcome) {
            held.unlock();
            decoding.join();
            return std::move(*shared->outcome);
        }
        // The thread is new, so its clock needs no start subtracted. With the lock held and no
        // outcome stored it cannot have finished, so its clock is still there to read.
        timespec used = {};
        std::string why;
        if (decoding_watch::stop_requested()) why = decoding_stopped;
        else if (shared->clock_known && clock_gettime(shared->clock, &used) == 0 && seconds_of(used) > limit)
            why = budgets::over(budgets::picture_decoding_seconds);
        if (!why.empty()) {
            held.unlock();
            // Never counted down, even if the abandoned decode ends later.
            ++left_running;
            decoding.detach();
            return interrupted_decode(why, path);
        }
        shared->finished.wait_for(held, std::chrono::milliseconds(50), [&] { return shared->outcome.has_value(); });
    }
}

bool decodes_left_running() { return left_running.load() > 0; }

base::error interrupted_decode(const std::string& why, const std::string& path) {
    // Compares the text, not the pointer; any other reason counts as a refusal.
    return base::error{why == decoding_stopped ? base::error::kind::interrupted : base::error::kind::refused, why, 0,
                       path};
}

}  // namespace photos
