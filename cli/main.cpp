// gyrolume: the command line around the module's object-movie writer and its helpers.
#include <CLI/CLI.hpp>

#include "cli/command_line.h"

int main(int argc, char** argv) {
    using namespace gyrolume_cli;
    CLI::App app;
    const std::vector<handler> handlers = define_command_line(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        int code = app.exit(failure);
        return code == 0 ? exit_success : exit_usage;
    }
    for (std::size_t i = 0; i < subcommands().size(); ++i)
        if (app.got_subcommand(subcommands()[i].name)) return handlers[i]();
    return exit_usage;
}
