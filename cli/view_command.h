#pragma once
// `gyrolume view MOVIE [-o PAGE.html] [--open]`: one self-contained HTML page that plays the movie
// in any browser, offline, opened by a double-click.
#include <string>

#include "cli/subcommand.h"

namespace gyrolume_cli {

struct view_options {
    std::string movie;
    std::string page;  // empty: the movie's path with the extension ".html"
    bool open = false;  // start the system's browser on the page
};

// Writes the page (whole, or not at all) and returns an exit code; faults go to stderr.
int run_view(const view_options& options);

}  // namespace gyrolume_cli
