#pragma once
// `gyrolume view MOVIE [-o PAGE.html] [--open]`: one self-contained HTML page that plays the movie
// in any browser, offline, opened by a double-click; with `--web DIR`, a folder for a static web
// server that fetches each frame as the view nears it.
#include <string>

#include "cli/subcommand.h"

namespace gyrolume_cli {

struct view_options {
    std::string movie;
    std::string page;  // empty: the movie's path with the extension ".html"
    bool open = false;  // start the system's browser on the page
    std::string web;  // not empty: write this web folder instead of the page
};

// Writes the page or the folder (whole, or not at all) and returns an exit code; faults go to stderr.
int run_view(const view_options& options);

}  // namespace gyrolume_cli
