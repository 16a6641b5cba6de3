/*
 * Turns a list's text into paths and a --shard option into an index and a count. parse_shard takes
 * the two numbers from the option or from a scheduler's variables, and both ways end in the same
 * range checks, so a returned shard has index below count. Numbers go through whole_number, whose
 * -1 stands for "not a number"; the variables are read through the lookup passed in, which lets a
 * caller supply its own.
 */
#include "cli/model_list.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace gyrolume_cli {

namespace {

std::string trimmed(const std::string& line) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos) return {};
    // For a tab, "a b" and a space, start is 1 and the last kept character is at 3, so the length
    // is 3 + 1 - 1 = 3.
    return line.substr(start, line.find_last_not_of(" \t\r") + 1 - start);
}

// A whole number of at most nine digits, or -1.
long whole_number(const std::string& text) {
    // Nine digits are at most 999999999, which fits even a 32-bit long, so stol cannot throw.
    // Signs and spaces are refused too.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return -1;
    return std::stol(text);
}

// Returns -1 only for an optional variable that is not set; one that is set but garbled throws
// even when optional.
long variable_number(const char* name, const environment_lookup& environment, bool required) {
    const char* value = environment(name);
    if (!value) {
        if (required) throw std::invalid_argument(std::string("--shard auto: ") + name + " is not set");
        return -1;
    }
    const long number = whole_number(value);
    if (number < 0) throw std::invalid_argument(std::string("--shard auto: ") + name + "=" + value + " is not a whole number");
    return number;
}

}  // namespace

std::vector<std::string> read_model_list(std::istream& in) {
    std::vector<std::string> paths;
    std::string line;
    while (std::getline(in, line)) {
        const std::string path = trimmed(line);
        if (!path.empty() && path[0] != '#') paths.push_back(path);
    }
    return paths;
}

shard parse_shard(const std::string& text, const environment_lookup& environment) {
    shard part;
    long index = -1, count = -1;
    const std::size_t slash = text.find('/');
    const std::string first = text.substr(0, slash), second = slash == std::string::npos ? "" : text.substr(slash + 1);
    if (first == "auto") {
        if (slash != std::string::npos) {
            count = whole_number(second);
            if (count < 1) throw std::invalid_argument("--shard " + text + ": expected auto/N, N at least 1");
        }
        // The Kubernetes index comes without a count, so it is used only with auto/N; plain auto
        // goes on to Slurm.
        if (environment("JOB_COMPLETION_INDEX") && count > 0) {
            index = variable_number("JOB_COMPLETION_INDEX", environment, true);
        } else if (environment("SLURM_ARRAY_TASK_ID")) {
            // Numbered from the array's first task, whatever the array's first number and step.
            const long task = variable_number("SLURM_ARRAY_TASK_ID", environment, true);
            // An unset minimum comes back as -1 and counts as 0.
            const long lowest = std::max(0L, variable_number("SLURM_ARRAY_TASK_MIN", environment, false));
            const long step = variable_number("SLURM_ARRAY_TASK_STEP", environment, false);
            if (task < lowest) throw std::invalid_argument("--shard auto: SLURM_ARRAY_TASK_ID is below SLURM_ARRAY_TASK_MIN");
            // Tasks 1, 4 and 7 with minimum 1 and step 3 become 0, 1 and 2. An unset or zero step
            // counts as 1, which also avoids dividing by zero.
            index = (task - lowest) / (step > 0 ? step : 1);
            if (count < 0) count = variable_number("SLURM_ARRAY_TASK_COUNT", environment, true);
        } else {
            throw std::invalid_argument(
                "--shard " + text + ": neither " + (count > 0 ? "JOB_COMPLETION_INDEX (a Kubernetes Indexed Job) nor " : "") +
                "SLURM_ARRAY_TASK_ID (a Slurm job array) is set" + (count > 0 ? "" : "; on Kubernetes give auto/N"));
        }
    } else {
        index = whole_number(first);
        count = whole_number(second);
        if (slash == std::string::npos || index < 0 || count < 1)
            throw std::invalid_argument("--shard " + text + ": expected K/N, such as 0/8, or auto");
    }
    // K/N and auto/N were checked above; this catches a SLURM_ARRAY_TASK_COUNT of 0.
    if (count < 1) throw std::invalid_argument("--shard " + text + ": the number of shards must be at least 1");
    if (index >= count)
        throw std::invalid_argument("--shard " + text + ": shard " + std::to_string(index) + " of " +
                                    std::to_string(count) + " does not exist; they are numbered 0 to " +
                                    std::to_string(count - 1));
    part.index = std::size_t(index);
    part.count = std::size_t(count);
    return part;
}

bool has_model_extension(const std::string& path, const std::vector<std::string>& extensions) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    // Cutting the folders off first keeps a dot in a folder's name from counting.
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

}  // namespace gyrolume_cli
