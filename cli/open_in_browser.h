#pragma once
// Starts the system's browser on a local file, without a shell between us and the path.
#include <string>

namespace gyrolume_cli {

// Empty when the browser was started, otherwise what went wrong.
std::string open_in_browser(const std::string& path);

}  // namespace gyrolume_cli
