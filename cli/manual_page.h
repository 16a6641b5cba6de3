#pragma once
// gyrolume(1) in roff, from the command line's own definitions.
#include <string>
#include <vector>

#include "cli/command_reference.h"

namespace gyrolume_cli {

// `module_folder`: where the module is installed, relative to the executable's folder.
std::string manual_page(const std::vector<command_reference>& commands, const std::string& version,
                        const std::string& module_folder);

// Text as roff prints it: backslashes, and a dot or quote that would start a request, escaped.
std::string roff_text(const std::string& text);

}  // namespace gyrolume_cli
