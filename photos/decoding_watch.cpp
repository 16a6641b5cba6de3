#include "photos/decoding_watch.h"

#include <atomic>

#include "budgets/budgets.h"

namespace photos {

namespace {

std::atomic<bool (*)()> stopping{nullptr};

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
    if (seconds_of(thread_clock()) - seconds_of(started_) > limit_seconds_)
        return budgets::over(budgets::picture_decoding_seconds);
    return {};
}

base::error interrupted_decode(const std::string& why, const std::string& path) {
    return base::error{why == decoding_stopped ? base::error::kind::interrupted : base::error::kind::refused, why, 0,
                       path};
}

}  // namespace photos
