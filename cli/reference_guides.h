#pragma once
// The guides in docs/ that are references, in Markdown, from the definitions they describe: the
// command line from its own table (as the manual page is), the limits from the budgets.
#include <string>
#include <vector>

#include "cli/command_reference.h"

namespace gyrolume_cli {

// docs/command-line.md: every subcommand with its options, then the exit codes.
std::string command_line_guide(const std::vector<command_reference>& commands);

// docs/limits.md: every budget, its variable and its default.
std::string limits_guide();

// Text as one cell of a Markdown table shows it: a bar, a backslash, a backquote, an angle
// bracket or an asterisk is escaped, and a line break becomes a space.
std::string table_cell(const std::string& text);

// A default as people read it: "256 MiB" for bytes in whole binary multiples, "20,000,000"
// otherwise.
std::string readable_amount(unsigned long long amount, const std::string& unit);

}  // namespace gyrolume_cli
