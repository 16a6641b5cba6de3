#pragma once
// SIGINT, SIGTERM and SIGHUP while a subcommand runs. The handlers only note the signal; the
// subcommand polls, stops at a point where it can remove what it has not finished, and then
// ends the process by the same signal, so that its parent sees how it ended (a shell reports
// status 128 + the signal's number). A further signal after that ends the process at once.
#include <string>

namespace gyrolume_cli {

enum class first_interrupt {
    stops,    // the first signal of any of the three stops the subcommand
    cancels,  // the first SIGINT only asks to cancel; a second one, or SIGTERM or SIGHUP, stops
};

// Installs the handlers for its lifetime; one at a time.
class signal_watch {
public:
    explicit signal_watch(first_interrupt mode);
    ~signal_watch();
    signal_watch(const signal_watch&) = delete;
    signal_watch& operator=(const signal_watch&) = delete;
};

// Whether a first SIGINT asked to cancel (with first_interrupt::cancels), or any stop came.
bool cancel_requested();
// The signal that asked the subcommand to stop, or 0.
int stop_signal();
// "SIGTERM", "SIGHUP", "SIGINT".
std::string signal_name(int signal);
// Ends the process by signal, as its default action does.
[[noreturn]] void end_by_signal(int signal);

}  // namespace gyrolume_cli
