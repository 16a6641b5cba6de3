#pragma once
// The whole gyrolume command line as one CLI11 app: the program parses with it, and the build
// writes the manual page and the shell completion from it, so that they cannot drift apart.
#include <string>
#include <vector>

#include "cli/subcommand.h"

namespace gyrolume_cli {

struct exit_code_entry {
    exit_code code;
    const char* meaning;  // in a few words
    const char* detail;
};
const std::vector<exit_code_entry>& exit_codes();

// Where the guides are installed: "README.md and docs/ in share/doc/gyrolume/ under gyrolume's
// prefix (/usr/share/doc/gyrolume/ from the package)".
std::string guides_location();

// Declares the program, its options and its subcommands on `app`; answers each subcommand's
// handler, in the table's order.
std::vector<handler> define_command_line(CLI::App& app);

}  // namespace gyrolume_cli
