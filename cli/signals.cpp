/*
 * Turns signals into flags that a running subcommand polls. A signal_watch clears the flags,
 * installs one handler for the watched signals and puts the previous actions back when destroyed.
 * The flags and saved actions are shared by the whole file, so a second watch would overwrite the
 * first one's.
 */
#include "cli/signals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>

namespace gyrolume_cli {

namespace {

constexpr int watched[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> stopping{0};
std::atomic<bool> cancelling{false};
std::atomic<bool> cancel_first{false};
std::atomic<long long> stopped_at{0};  // monotonic milliseconds
struct sigaction previous[sizeof watched / sizeof watched[0]];

// A repeat of the stopping signal within this long is the same request, sent again to the group.
constexpr long long repeat_milliseconds = 1000;

long long now_milliseconds() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

extern "C" void on_signal(int signal) {
    if (const int first = stopping.load(); first != 0) {
        // After SIGTERM at 5000 ms, another at 5400 is dropped and one at 6000 ends the process; a
        // SIGINT at 5400 ends it at once.
        if (signal == first && now_milliseconds() - stopped_at.load() < repeat_milliseconds) return;
        // Asked again while stopping: at once.
        std::signal(signal, SIG_DFL);
        // The signal is blocked while its own handler runs, so this one takes effect on return.
        std::raise(signal);
        return;
    }
    if (signal == SIGINT && cancel_first.load() && !cancelling.load()) {
        cancelling = true;
        return;
    }
    // The time goes in first: another watched signal may interrupt here, and once it sees stopping
    // set it relies on stopped_at.
    stopped_at = now_milliseconds();
    stopping = signal;
}

}  // namespace

signal_watch::signal_watch(first_interrupt mode) {
    stopping = 0;
    cancelling = false;
    cancel_first = mode == first_interrupt::cancels;
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof watched / sizeof watched[0]; ++i) sigaction(watched[i], &action, &previous[i]);
}

signal_watch::~signal_watch() {
    for (std::size_t i = 0; i < sizeof watched / sizeof watched[0]; ++i) sigaction(watched[i], &previous[i], nullptr);
}

void set_first_interrupt(first_interrupt mode) { cancel_first = mode == first_interrupt::cancels; }

bool cancel_requested() { return cancelling.load() || stopping.load() != 0; }

int stop_signal() { return stopping.load(); }

std::string signal_name(int signal) {
    const char* name = sigabbrev_np(signal);
    return name ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

// Unblocks the signal so that raise can deliver it; _exit is only the fallback, giving 143 for
// SIGTERM (15).
void end_by_signal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    _exit(128 + signal);
}

}  // namespace gyrolume_cli
