// gyrolume: the command line around the module's object-movie writer and its helpers.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <unistd.h>

#include "cli/command_line.h"
#include "base/outside_text.h"
#include "cli/complaint.h"
#include "cli/signals.h"
#include "photos/decoding_watch.h"

int main(int argc, char** argv) {
    using namespace gyrolume_cli;
    // A picture's decode, however long, ends soon after a signal asks the run to stop.
    photos::stop_decoding_when([] { return stop_signal() != 0; });
    CLI::App app;
    const std::vector<handler> handlers = define_command_line(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        int code = app.exit(failure);
        return code == 0 ? exit_success : exit_usage;
    }
    for (std::size_t i = 0; i < subcommands().size(); ++i) {
        if (!app.got_subcommand(subcommands()[i].name)) continue;
        // A budget's variable that is no number, met wherever the subcommand reads that limit:
        // a message, and the files of the run removed as the stack unwinds.
        try {
            const int code = handlers[i]();
            // A decode left running may still use what the statics' destructors would take away.
            if (photos::decodes_left_running()) {
                std::fflush(nullptr);
                _exit(code);
            }
            return code;
        } catch (const std::exception& failure) {
            complain(subcommands()[i].name, "%s\n", base::terminal_safe(failure.what()).c_str());
            return exit_failure;
        }
    }
    return exit_usage;
}
