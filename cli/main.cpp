// gyrolume: the command line around the module's object-movie writer and its helpers.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "cli/subcommand.h"

int main(int argc, char** argv) {
    using namespace gyrolume_cli;
    CLI::App app{"gyrolume: QuickTime VR object movies from 3D scenes.\n"
                 "Exit codes: 0 success, 1 the subcommand failed, 2 wrong command line."};
    app.require_subcommand(1);
    std::vector<handler> handlers(subcommands().size());
    for (std::size_t i = 0; i < subcommands().size(); ++i) {
        const subcommand& entry = subcommands()[i];
        CLI::App* sub = app.add_subcommand(entry.name, entry.help);
        handlers[i] = entry.attach(*sub);
    }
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
