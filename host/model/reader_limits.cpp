#include "host/model/reader_limits.h"

#include <sys/resource.h>

#include <fstream>
#include <sstream>

namespace host {

namespace {

std::uint64_t from_rlimit(rlim_t value) { return value == RLIM_INFINITY ? UINT64_MAX : std::uint64_t(value); }

// The folder of this process's cgroup in the unified hierarchy, or "".
std::string cgroup_folder() {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("0::", 0) == 0) {
            std::string folder = "/sys/fs/cgroup" + line.substr(3);
            while (!folder.empty() && folder.back() == '/') folder.pop_back();
            // A cgroup's path never climbs out of the hierarchy.
            if (folder.find("/..") != std::string::npos) return {};
            return folder;
        }
    return {};
}

std::optional<std::uint64_t> number_in(const std::string& path) {
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word.empty() || word.size() > 19 || word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(word);
}

}  // namespace

limit_in_force choose_limit(const budgets::budget& budget, const inherited_limits& inherited, const char* ulimit_flag) {
    const std::uint64_t ours = budgets::limit(budget);
    // budgets::over says "more than the limit of ...".
    limit_in_force chosen{ours, budgets::over(budget).substr(std::string("more than ").size())};
    const auto take = [&](std::uint64_t amount, const std::string& said) {
        if (amount < chosen.amount) chosen = {amount, said + " of " + std::to_string(amount) + " " + budget.unit};
    };
    // The hard limit first: where both are equal, the soft one is what a user lowered.
    take(inherited.hard, std::string("the hard limit gyrolume runs under (ulimit -H ") + ulimit_flag + ")");
    take(inherited.soft, std::string("the soft limit gyrolume runs under (ulimit -S ") + ulimit_flag + ")");
    take(inherited.cgroup, "the memory.max of gyrolume's cgroup");
    return chosen;
}

limit_in_force reader_seconds_in_force() {
    struct rlimit held = {RLIM_INFINITY, RLIM_INFINITY};
    getrlimit(RLIMIT_CPU, &held);
    return choose_limit(budgets::model_reading_seconds, {from_rlimit(held.rlim_cur), from_rlimit(held.rlim_max)}, "-t");
}

limit_in_force reader_memory_in_force() {
    struct rlimit held = {RLIM_INFINITY, RLIM_INFINITY};
    getrlimit(RLIMIT_AS, &held);
    return choose_limit(budgets::model_reading_memory,
                        {from_rlimit(held.rlim_cur), from_rlimit(held.rlim_max), cgroup_memory_max().value_or(UINT64_MAX)},
                        "-v");
}

std::optional<std::uint64_t> cgroup_memory_max() {
    std::optional<std::uint64_t> smallest;
    for (std::string folder = cgroup_folder(); folder.size() > std::string("/sys/fs/cgroup").size();
         folder = folder.substr(0, folder.rfind('/')))
        if (auto bound = number_in(folder + "/memory.max"); bound && (!smallest || *bound < *smallest)) smallest = bound;
    return smallest;
}

std::optional<std::uint64_t> cgroup_oom_kills() {
    const std::string folder = cgroup_folder();
    if (folder.empty()) return std::nullopt;
    std::ifstream in(folder + "/memory.events");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value)
        if (key == "oom_kill") return value;
    return std::nullopt;
}

}  // namespace host
