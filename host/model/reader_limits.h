#pragma once
// The limits the model reader's process runs under: the smaller of gyrolume's budget and what
// the environment already holds gyrolume to (its soft and hard resource limits, as a shell's
// ulimit or a scheduler sets them, and a cgroup's memory.max), so that a reader is never given
// more than its parent may have, and a refusal names the limit that held.
#include <cstdint>
#include <optional>
#include <string>

#include "budgets/budgets.h"

namespace host {

// One resource's limit in force: the amount, and in words which limit it is, for a refusal
// ("more than ..."): "the limit of N UNIT for WHAT (VARIABLE raises it)", "the inherited hard
// limit of N UNIT (ulimit -H -v)", ...
struct limit_in_force {
    std::uint64_t amount = 0;  // UINT64_MAX: none
    std::string said;
};

// What the environment holds the resource to: the soft and hard limits, and a cgroup's bound
// (memory only). UINT64_MAX for none.
struct inherited_limits {
    std::uint64_t soft = UINT64_MAX, hard = UINT64_MAX, cgroup = UINT64_MAX;
};

// The smallest of the budget and the inherited ones; `ulimit_flag` names the shell's option for
// the resource ("-t", "-v").
limit_in_force choose_limit(const budgets::budget& budget, const inherited_limits& inherited, const char* ulimit_flag);

// The processor-time and address-space limits in force for the reader, read from this process.
limit_in_force reader_seconds_in_force();
limit_in_force reader_memory_in_force();

// The memory bound of this process's cgroup (memory.max of v2, memory.limit_in_bytes of v1's
// memory controller) or of a folder above it, the smallest; none where none is set.
std::optional<std::uint64_t> cgroup_memory_max();
// How many processes of this process's cgroup the kernel has killed for want of memory
// (oom_kill in memory.events, or in v1's memory.oom_control), or none where it does not tell.
std::optional<std::uint64_t> cgroup_oom_kills();
// The same for the text of /proc/self/cgroup and the hierarchy's root folder given.
std::optional<std::uint64_t> cgroup_memory_max(const std::string& cgroups, const std::string& root);
std::optional<std::uint64_t> cgroup_oom_kills(const std::string& cgroups, const std::string& root);

}  // namespace host
