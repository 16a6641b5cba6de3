#pragma once
// SIGINT, SIGTERM and SIGHUP while a subcommand runs. The handlers only note the signal; the
// subcommand polls, stops at a point where it can remove what it has not finished, and then
// ends the process by the same signal, so that its parent sees how it ended (a shell reports
// status 128 + the signal's number). A further signal after that ends the process at once, but
// for the same signal again within a second: `timeout` and a terminal send one request both to
// the process and to its group, which holds the process too.
#include <string>

namespace gyrolume_cli {

enum class first_interrupt {
    stops,    // the first signal of any of the three stops the subcommand
    cancels,  // the first SIGINT only asks to cancel; a second one, or SIGTERM or SIGHUP, stops
};

// Installs the handlers for its lifetime, once for a whole run: a signal is noted from the
// first moment to the last, whatever the run is doing. One at a time.
class signal_watch {
public:
    explicit signal_watch(first_interrupt mode);
    ~signal_watch();
    signal_watch(const signal_watch&) = delete;
    signal_watch& operator=(const signal_watch&) = delete;
};

// What a first SIGINT does from now on, under the watch in force.
void set_first_interrupt(first_interrupt mode);

// Whether a first SIGINT asked to cancel (with first_interrupt::cancels), or any stop came.
bool cancel_requested();
// The signal that asked the subcommand to stop, or 0.
int stop_signal();
// "SIGTERM", "SIGHUP", "SIGINT".
std::string signal_name(int signal);
// Thrown where a subcommand stops for a signal, so that its files go as the stack unwinds and
// what it reports is written; the subcommand then ends by the signal.
struct stopped_by_signal {
    int signal;
};

// Ends the process by signal, as its default action does.
[[noreturn]] void end_by_signal(int signal);

}  // namespace gyrolume_cli
