#pragma once
// Pictures as the input of convert and view: the options they share (grid, codec, size, pan
// and tilt), which inputs are pictures, and the run that makes an object movie of them with a
// progress bar, stopping cleanly on a signal.
#include <optional>
#include <string>
#include <vector>

#include "cli/output_claim.h"

#include "photos/photo_movie.h"

namespace CLI {
class App;
}

namespace gyrolume_cli {

struct picture_arguments {
    std::string codec, size, pan, tilt, initial;
    int quality = 90;
    bool fit = false;
    bool verbose = false;  // every entry of a folder left out named, not only summed up
    std::string order = "name";  // or "time": when each was taken, by its Exif
};

// `--size` as WIDTHxHEIGHT, WIDTHx, WIDTH or xHEIGHT: a side not given is zero, to be taken
// from the pictures' aspect. Nothing when the text is none of these.
std::optional<photos::picture_size> parse_size(const std::string& text);
extern const char* const size_usage;

// Declares --codec, --quality, --size, --fit, --verbose, --pan, --tilt and --initial on app.
void add_picture_options(CLI::App& app, picture_arguments& arguments);

// Whether the inputs are pictures: a folder, or files whose first bytes are a picture's.
bool are_pictures(const std::vector<std::string>& inputs);

// Whether any picture option was given, for the subcommands that refuse them for a movie.
bool picture_options_given(const picture_arguments& arguments);

// Makes the object movie from the inputs (one folder or picture files) as the file `name` in the
// claim, with its own scratch files beside it there, whole or not at all; a refusal, a warning
// and every fault go to stderr after "gyrolume COMMAND: ", the claim's files named as the
// output's. An input that is `output` (unless empty), the file the movie is for, is refused. Runs
// under the caller's signal_watch: after a signal it returns exit_failure with its own partial
// files gone, and the caller ends by that signal. Returns an exit code.
int make_picture_movie(const char* command, const std::vector<std::string>& inputs, const std::string& output,
                       const output_claim& claim, const std::string& name, int rows, int columns,
                       const picture_arguments& arguments, photos::photo_movie_summary* summary = nullptr);

// "spin.mov: 36 views of 6000x4000, 34 kept as they were, 2 turned upright, 261 MB": what a run made.
std::string closing_line(const std::string& output, const photos::photo_movie_summary& summary);

// "left out 37 files that are not pictures: 36 .xmp, 1 .DS_Store": a folder's entries left out, by kind.
std::string left_out_summary(const std::vector<std::string>& ignored);

}  // namespace gyrolume_cli
