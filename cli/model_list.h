#pragma once
// A catalogue as a list of model files, and the share of it one process of many takes, so that
// the schedulers people already run (a Slurm job array, a Kubernetes Indexed Job, GNU parallel)
// can carry a catalogue of any size with one command line.
#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace gyrolume_cli {

// The paths of a list, one a line: blank lines and lines whose first character that is not a
// space is '#' left out, a line's final CR (a list written on Windows) and its leading and
// trailing spaces and tabs too.
std::vector<std::string> read_model_list(std::istream& in);

// This process's share of a list: every count-th entry from the index-th (from 0).
struct shard {
    std::size_t index = 0, count = 1;
};

// A variable's value, or null when it is not set (std::getenv).
using environment_lookup = std::function<const char*(const char*)>;

// "K/N", or "auto" (K and N from a Slurm job array's SLURM_ARRAY_TASK_ID, _MIN, _STEP and _COUNT)
// or "auto/N" (K from a Kubernetes Indexed Job's JOB_COMPLETION_INDEX, or from Slurm's). Throws
// std::invalid_argument with the message for the option.
shard parse_shard(const std::string& text, const environment_lookup& environment);

// The entries of `all` that `part` takes.
template <typename entry>
std::vector<entry> shard_of(const std::vector<entry>& all, const shard& part) {
    std::vector<entry> taken;
    for (std::size_t at = part.index; at < all.size(); at += part.count) taken.push_back(all[at]);
    return taken;
}

// Whether the file's name ends in one of the extensions (lower case, without the dot), in any case.
bool has_model_extension(const std::string& path, const std::vector<std::string>& extensions);

}  // namespace gyrolume_cli
