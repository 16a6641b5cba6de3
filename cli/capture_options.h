#pragma once
// gyrolume capture's command line: the options as given, and the one value they are checked
// into before anything is loaded or rendered.
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "boundary/host_services.h"
#include "boundary/vector_types.h"
#include "cli/capture_batch.h"
#include "cli/model_list.h"

namespace CLI {
class App;
}

namespace gyrolume_cli {

// The options as the command line gives them.
struct capture_options {
    std::vector<std::string> models;  // none: the default scene
    std::string output;
    int columns = 24, rows = 13;
    bool upper_hemisphere = false, light_follows = false;
    std::string stereo;  // "", "parallel" or "cross"
    double parallax = 4;
    std::string size = "320x240";
    std::string eye, target, light;
    std::string initial;  // "PAN,TILT"; empty: the front at eye level
    std::optional<double> zoom;
    std::string sheet;
    bool force = false, interactive = false, timing = false, verbose = false;
    std::string module;
    std::string codec = "jpeg";
    int quality = 90;
    int encoders = 0;
    bool allow_outside_references = false, discard_on_abort = false;
    std::string models_from;  // a list of models, "-" for standard input
    std::string shard;        // "K/N", "auto", "auto/N"
    bool skip_existing = false;
    std::string report;  // a JSON file
};

// A command line that is wrong (exit code 2), as opposed to a capture that fails.
struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Declares every option of the subcommand on app, parsed into options.
void declare_capture_options(CLI::App& app, capture_options& options);

// The options once checked: every number in range, every vector read, and the captures to make,
// each model with the movie and sheet it goes into (one job with no model: the default scene).
struct checked_capture {
    capture_options options;
    host_image_size size;  // of one view; a stereo frame is twice as wide
    std::optional<vec3> eye, target, light;
    int opening_frame = 0;  // the view the movie opens at, as an index in the grid
    std::vector<capture_job> jobs;  // this process's share of them (--shard)
    std::size_t listed = 0;        // the jobs of every shard
    shard part;
    bool batch = false;  // -o names a folder: each model's movie goes into it

    bool stereo() const { return !options.stereo.empty(); }
    int frame_width() const { return stereo() ? 2 * size.width : size.width; }
    // With --upper-hemisphere only the rows from the top to the side are captured.
    int captured_rows() const { return options.upper_hemisphere ? (options.rows + 1) / 2 : options.rows; }
};

// Checks what the command line alone can tell; throws usage_error naming the option. The files
// themselves (folders, existing outputs) are checked by check_capture_outputs, per capture. The
// models of a --models-from list are in options.models already. Every shard plans the whole
// list, so that each refuses a clash of names alike.
checked_capture check_capture_options(const capture_options& options,
                                      const environment_lookup& environment = std::getenv);

// Before one capture loads anything: its movie and sheet may be written (their folder exists,
// an existing file may be replaced) and are neither each other nor the model. Throws
// usage_error for a clash, std::runtime_error otherwise. Answers whether the movie may replace
// a file at its name: --force, or one was there and replacing it was agreed on the terminal.
bool check_capture_outputs(const capture_job& job, bool force);

}  // namespace gyrolume_cli
