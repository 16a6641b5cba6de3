#include "host/model/reader_limits.h"

#include <sys/resource.h>

#include <fstream>
#include <sstream>

namespace host {

namespace {

std::uint64_t from_rlimit(rlim_t value) { return value == RLIM_INFINITY ? UINT64_MAX : std::uint64_t(value); }

std::string text_of(const std::string& path) {
    std::ifstream in(path);
    std::string text, line;
    while (std::getline(in, line)) text += line + "\n";
    return text;
}

// The folder of this process's memory cgroup and the names of its files of the bound and of the
// kills: the unified hierarchy's (v2), else the memory controller's of v1, or none.
struct memory_cgroup {
    std::string folder, bound_file, events_file, kills_key;
};
std::optional<memory_cgroup> memory_cgroup_of(const std::string& cgroups, const std::string& root) {
    std::istringstream lines(cgroups);
    std::string line;
    std::optional<memory_cgroup> unified, memory;
    while (std::getline(lines, line)) {
        // "ID:CONTROLLERS:PATH"; a cgroup's path never climbs out of the hierarchy.
        const std::size_t first = line.find(':'), second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
        if (path.empty() || path[0] != '/' || path.find("/..") != std::string::npos) continue;
        std::string tail = path;
        while (tail.size() > 1 && tail.back() == '/') tail.pop_back();
        if (tail == "/") tail.clear();
        if (line.compare(0, first + 1, "0:") == 0 && controllers.empty())
            unified = memory_cgroup{root + tail, "memory.max", "memory.events", "oom_kill"};
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');)
            if (name == "memory")
                memory = memory_cgroup{root + "/memory" + tail, "memory.limit_in_bytes", "memory.oom_control", "oom_kill"};
    }
    // The unified hierarchy holds the memory controller only where v1's does not.
    if (memory) return memory;
    return unified;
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
    take(inherited.cgroup, "the memory limit of gyrolume's cgroup (memory.max, memory.limit_in_bytes)");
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

std::optional<std::uint64_t> cgroup_memory_max(const std::string& cgroups, const std::string& root) {
    const auto cgroup = memory_cgroup_of(cgroups, root);
    if (!cgroup) return std::nullopt;
    std::optional<std::uint64_t> smallest;
    // The bound of each folder up to the hierarchy's root holds, the smallest first; v1 writes
    // "no bound" as a number near 2^63.
    for (std::string folder = cgroup->folder; folder.size() >= root.size(); folder = folder.substr(0, folder.rfind('/'))) {
        if (auto bound = number_in(folder + "/" + cgroup->bound_file);
            bound && *bound < (std::uint64_t(1) << 62) && (!smallest || *bound < *smallest))
            smallest = bound;
        if (folder.size() == root.size() || folder.rfind('/') == std::string::npos) break;
    }
    return smallest;
}

std::optional<std::uint64_t> cgroup_oom_kills(const std::string& cgroups, const std::string& root) {
    const auto cgroup = memory_cgroup_of(cgroups, root);
    if (!cgroup) return std::nullopt;
    std::istringstream in(text_of(cgroup->folder + "/" + cgroup->events_file));
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value)
        if (key == cgroup->kills_key) return value;
    return std::nullopt;
}

std::optional<std::uint64_t> cgroup_memory_max() { return cgroup_memory_max(text_of("/proc/self/cgroup"), "/sys/fs/cgroup"); }

std::optional<std::uint64_t> cgroup_oom_kills() { return cgroup_oom_kills(text_of("/proc/self/cgroup"), "/sys/fs/cgroup"); }

}  // namespace host
