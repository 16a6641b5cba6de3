/*
 * Plans the output files of a batch and runs its captures one after another. plan_batch turns
 * model paths into jobs and refuses clashing movie names before any work is done; run_batch then
 * hands each job to the caller's capture function and condenses the exit codes into one. Each
 * outcome is filled in place, so the caller's vector tells how far the run came.
 */
#include "cli/capture_batch.h"

#include <cstdio>
#include <map>

#include "cli/complaint.h"
#include "cli/subcommand.h"
#include "base/outside_text.h"

namespace gyrolume_cli {

namespace {

// Without a slash rfind answers npos, and npos + 1 wraps to 0, which keeps the whole string. Only
// the last extension goes: lamp.v2.glb gives lamp.v2. A dot in first place starts a hidden name
// and is kept.
std::string name_of(const std::string& model) {
    std::string name = model.substr(model.rfind('/') + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The folder must not be empty, since back() needs a character.
std::string in_folder(const std::string& folder, const std::string& file) {
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

}  // namespace

std::vector<capture_job> plan_batch(const std::vector<std::string>& models, const std::string& movie_folder,
                                    const std::string& sheet_folder) {
    std::vector<capture_job> jobs;
    std::map<std::string, std::string> model_of_movie;
    for (const std::string& model : models) {
        const std::string name = name_of(model);
        capture_job job{model, in_folder(movie_folder, name + ".mov"),
                        sheet_folder.empty() ? "" : in_folder(sheet_folder, name + ".png")};
        // emplace leaves an existing entry alone, so earlier is then the first model with this
        // movie, as the message needs. Sheets take the same name, so distinct movies mean distinct
        // sheets.
        auto [earlier, fresh] = model_of_movie.emplace(job.movie, model);
        if (!fresh)
            throw batch_usage_error(earlier->second + " and " + model + " would both be captured into " + job.movie);
        jobs.push_back(job);
    }
    return jobs;
}

const char* outcome_class(const model_outcome& outcome) {
    // Tested first, because the default code of a model not reached equals exit_success.
    if (!outcome.reached) return "not reached";
    if (outcome.code == exit_success) return outcome.skipped ? "skipped" : "captured";
    return outcome.code == exit_retry ? "retry" : "bad";
}

int run_batch(const std::vector<capture_job>& jobs, const capture_one& capture, const std::function<bool()>& stopped,
              std::vector<model_outcome>& outcomes) {
    outcomes.clear();
    // Made for all jobs before the first capture, so that an early stop still leaves an entry for
    // each one.
    for (const capture_job& job : jobs) outcomes.push_back({job});
    std::vector<std::string> failures;
    std::size_t done = 0;
    bool worth_retrying = false;
    for (model_outcome& outcome : outcomes) {
        const capture_job& job = outcome.job;
        if (jobs.size() > 1)
            complain("capture", "model %zu of %zu: %s\n", done + 1, jobs.size(),
                     base::terminal_safe(job.model).c_str());
        outcome.reached = true;
        outcome.code = capture(job, outcome);
        ++done;
        // Leaves before the summary; the outcomes filled so far stay with the caller.
        if (outcome.code == exit_usage) return exit_usage;
        worth_retrying = worth_retrying || outcome.code == exit_retry;
        // Most reasons name the model already.
        if (outcome.code != exit_success) {
            const std::string& failure = outcome.message;
            // With a.obj, "a.obj: broken" stays as it is, "broken" becomes "a.obj: broken", and an
            // empty message "a.obj: failed".
            failures.push_back(failure.rfind(job.model + ":", 0) == 0
                                   ? failure
                                   : job.model + ": " + (failure.empty() ? "failed" : failure));
        }
        if (stopped()) break;
    }
    if (jobs.size() > 1) {
        // A failure is added only after done has counted its model, so the difference can't go
        // below zero. Skipped models count as captured here.
        complain("capture", "%zu of %zu models captured", done - failures.size(), jobs.size());
        if (done < jobs.size()) std::fprintf(stderr, " (stopped after %zu)", done);
        std::fprintf(stderr, failures.empty() ? "\n" : "; failed:\n");
        for (const std::string& failure : failures)
            std::fprintf(stderr, "  %s\n", base::terminal_safe(failure).c_str());
    }
    // One failure worth retrying outweighs the bad ones and an early stop.
    if (worth_retrying) return exit_retry;
    // A run stopped after 1 of 3 models without a failure still answers exit_failure, as done is
    // less than the number of jobs.
    return failures.empty() && done == jobs.size() ? exit_success : exit_failure;
}

}  // namespace gyrolume_cli
