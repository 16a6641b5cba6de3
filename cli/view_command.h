#pragma once
// `gyrolume view MOVIE [-o PAGE.html] [--open]`: one self-contained HTML page that plays the movie
// in any browser, offline, opened by a double-click; with `--web DIR`, a folder for a static web
// server that fetches each frame as the view nears it.
#include <optional>
#include <string>
#include <vector>

#include "cli/picture_input.h"
#include "cli/subcommand.h"

namespace gyrolume_cli {

struct view_options {
    std::string movie;
    std::string page;  // empty: the movie's path with the extension ".html"
    bool open = false;  // start the system's browser on the page
    std::string web;  // not empty: write this web folder instead of the page
    // The largest width (and height) a page shows the views at; nothing: the views' own size, at
    // most photos::web_width wide. A zero side keeps the views' aspect.
    std::optional<photos::picture_size> size;
    bool full_size = false;  // the page embeds the frames as they are; a web folder adds them as its zoom size
    bool keep_metadata = false;  // the frames' Exif, XMP and comments go to the web too
    bool force = false;  // an existing page, or web folder of ours, is replaced
    std::string hotspots;  // not empty: the file of hotspots the page marks in every view
};

// Pictures to play as an object movie of rows by columns views, made on the way.
struct view_pictures {
    std::vector<std::string> inputs;  // picture files, or one folder of them
    int rows = 1, columns = 0;
    picture_arguments pictures;
};

// Writes the page or the folder (whole, or not at all) and returns an exit code; faults go to stderr.
int run_view(const view_options& options);
// The same for pictures: options.movie is ignored; the page's default name is the folder's with .html.
int run_view_pictures(const view_options& options, const view_pictures& pictures);

}  // namespace gyrolume_cli
