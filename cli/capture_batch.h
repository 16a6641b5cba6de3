#pragma once
// gyrolume capture of several models in one command: each model's movie (and contact sheet)
// named after the model in the folder given, the models captured one after another, going on
// past a model that fails.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gyrolume_cli {

struct capture_job {
    std::string model;
    std::string movie;
    std::string sheet;  // "" for none
};

struct batch_usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// FOLDER/NAME.mov for each model (and FOLDER/NAME.png in the sheet folder, if any), NAME being
// the model's file name without its extension. Throws batch_usage_error when two models would
// write the same movie.
std::vector<capture_job> plan_batch(const std::vector<std::string>& models, const std::string& movie_folder,
                                    const std::string& sheet_folder);

// One capture: answers its exit code, and when it failed, why in `failure`.
using capture_one = std::function<int(const capture_job& job, std::string& failure)>;

// Captures each job in turn; for several, with a line on stderr before each and a summary
// after them that names each model that failed and why. Stops early on a wrong command line
// or once `stopped` says so. Answers 0 when every model was captured, 1 when any failed or
// was not reached, 2 on a wrong command line.
int run_batch(const std::vector<capture_job>& jobs, const capture_one& capture, const std::function<bool()>& stopped);

}  // namespace gyrolume_cli
