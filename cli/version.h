#pragma once
// What gyrolume --version says: the program's version, then the version of the module it
// loads, read from the module itself.
#include <string>

namespace gyrolume_cli {

std::string version_text();

}  // namespace gyrolume_cli
