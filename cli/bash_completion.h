#pragma once
// The bash completion of gyrolume, from the command line's own definitions: subcommands,
// options, the values an option accepts, and files by extension where an option takes a
// model, a movie, a PNG or a page.
#include <string>
#include <vector>

#include "cli/command_reference.h"

namespace gyrolume_cli {

std::string bash_completion(const std::vector<command_reference>& commands);

}  // namespace gyrolume_cli
