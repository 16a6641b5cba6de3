#pragma once
// gyrolume capture of several models in one command: each model's movie (and contact sheet)
// named after the model in the folder given, the models captured one after another, going on
// past a model that fails.
#include <cstdint>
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

// How one model's capture ended, for the summary and the report.
struct model_outcome {
    capture_job job;
    bool reached = false;
    int code = 0;         // exit_success, exit_failure, exit_retry or exit_usage
    bool skipped = false;  // a whole movie was there already (--skip-existing)
    std::string message;  // why it failed, or what it made
    int views = 0;
    double seconds = 0;
    std::uint64_t peak_memory = 0;  // bytes, of gyrolume and its model reader, the most so far
    bool movie = false;  // a whole movie stands at job.movie
};

// One capture: answers its exit code, filling in what it knows of the outcome; when it
// failed, why in outcome.message.
using capture_one = std::function<int(const capture_job& job, model_outcome& outcome)>;

// The outcome's class, in the report's words: "captured", "skipped", "bad" (the model or the
// command is at fault: do not retry), "retry" (worth another try), "not reached".
const char* outcome_class(const model_outcome& outcome);

// Captures each job in turn into `outcomes` (one per job, made here); for several, with a line
// on stderr before each and a summary after them that names each model that failed and why.
// Stops early on a wrong command line or once `stopped` says so. Answers 0 when every model
// was captured, 75 when any failure is worth retrying (and a rerun with --skip-existing takes
// up what is left), otherwise 1 when any failed or was not reached, 2 on a wrong command line.
int run_batch(const std::vector<capture_job>& jobs, const capture_one& capture, const std::function<bool()>& stopped,
              std::vector<model_outcome>& outcomes);

}  // namespace gyrolume_cli
