#pragma once
// The gyrolume command line: one table of subcommands, each in a file of its own.
#include <functional>
#include <vector>

namespace CLI {
class App;
}

namespace gyrolume_cli {

// Exit codes of every subcommand.
enum exit_code : int {
    exit_success = 0,  // the subcommand did what it was asked
    exit_failure = 1,  // it could not: a file could not be read or written, a conversion failed, a model is bad
    exit_usage = 2,    // the command line was wrong
    // Worth another try, as is: a model reader killed from outside or for want of memory, a full
    // disk, another run's movie that appeared meanwhile (EX_TEMPFAIL of sysexits.h).
    exit_retry = 75,
};

using handler = std::function<int()>;

struct subcommand {
    const char* name;
    const char* help;  // one line
    // Declares the subcommand's options and arguments on its app; the handler runs once they
    // are parsed and returns an exit code.
    handler (*attach)(CLI::App& app);
};

// The subcommands' attach functions, each defined in its own file.
handler attach_capture(CLI::App& app);
handler attach_convert(CLI::App& app);
handler attach_info(CLI::App& app);
handler attach_view(CLI::App& app);

// The table, in the order the help lists them.
const std::vector<subcommand>& subcommands();

}  // namespace gyrolume_cli
