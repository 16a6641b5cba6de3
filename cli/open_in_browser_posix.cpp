#include "cli/open_in_browser.h"

#include <spawn.h>

#include <cstring>
#include <filesystem>

extern char** environ;

namespace gyrolume_cli {

std::string open_in_browser(const std::string& path) {
    // An absolute path can never be taken for an option of xdg-open.
    const std::string absolute = std::filesystem::absolute(path).string();
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(absolute.c_str()), nullptr};
    pid_t child = 0;
    // The browser may outlive us: xdg-open is started and left to run.
    if (const int failure = posix_spawnp(&child, program, nullptr, nullptr, argv, environ); failure != 0)
        return std::string("cannot start xdg-open: ") + std::strerror(failure);
    return {};
}

}  // namespace gyrolume_cli
