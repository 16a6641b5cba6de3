/*
 * Checks how the limit in force is chosen and how a cgroup's figures are read, without touching
 * the limits of the test process. The first test hands choose_limit made-up inherited limits; the
 * second builds a small cgroup hierarchy in a scratch folder and passes it as the root.
 */
#include "host/model/reader_limits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/test_files.h"

#include "tests/support/variable_set.h"

namespace host {
namespace {

struct limit_case {
    const char* what;
    // In the order soft, hard, cgroup; {} leaves each at UINT64_MAX, no limit.
    inherited_limits inherited;
    std::uint64_t amount;
    // Compared whole, so rewording choose_limit or budgets::over means changing these too.
    std::string said;
};

TEST(reader_limits, the_smallest_of_the_budget_and_the_inherited_limits_holds_and_is_named) {
    testing_support::variable_set memory("GYROLUME_MODEL_MEMORY", "4G");
    // Widened before the shift, since 4 << 30 does not fit in 32 bits; 3u << 30 still does.
    const std::uint64_t budget = std::uint64_t(4) << 30;
    const std::vector<limit_case> cases = {
        {"nothing inherited", {}, budget,
         "the limit of 4294967296 bytes of address space for the process that reads one model (GYROLUME_MODEL_MEMORY raises it)"},
        {"a soft limit below", {1u << 30, UINT64_MAX, UINT64_MAX}, 1u << 30,
         "the soft limit gyrolume runs under (ulimit -S -v) of 1073741824 bytes of address space"},
        {"a hard limit below", {UINT64_MAX, 3u << 30, UINT64_MAX}, 3u << 30,
         "the hard limit gyrolume runs under (ulimit -H -v) of 3221225472 bytes of address space"},
        {"both at once", {2u << 30, 2u << 30, UINT64_MAX}, 2u << 30,
         "the hard limit gyrolume runs under (ulimit -H -v) of 2147483648 bytes of address space"},
        {"a cgroup below all", {2u << 30, 3u << 30, 400u << 20}, 400u << 20,
         "the memory limit of gyrolume's cgroup (memory.max, memory.limit_in_bytes) of 419430400 bytes of address space"},
        {"limits above the budget", {std::uint64_t(8) << 30, std::uint64_t(9) << 30, std::uint64_t(10) << 30}, budget,
         "the limit of 4294967296 bytes of address space for the process that reads one model (GYROLUME_MODEL_MEMORY raises it)"},
    };
    for (const limit_case& c : cases) {
        const limit_in_force chosen = choose_limit(budgets::model_reading_memory, c.inherited, "-v");
        EXPECT_EQ(chosen.amount, c.amount) << c.what;
        EXPECT_EQ(chosen.said, c.said) << c.what;
    }
}

// The stream is a temporary, so the text is flushed and the file closed before the caller reads
// it.
void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

TEST(reader_limits, a_cgroups_memory_bound_and_kills_are_read_from_either_hierarchy) {
    quicktime_testing::scratch_folder root;
    const std::string base = root.path().string();
    // v2: the job's folder, and a tighter bound above it.
    write_file(root.path() / "slurm/job_7/memory.max", "max\n");
    // "max" is not a number, so the job's own folder gives no bound and the walk upwards finds
    // this one.
    write_file(root.path() / "slurm/memory.max", "419430400\n");
    // Keys are compared whole: the answer is oom_kill's 2, not oom's 1.
    write_file(root.path() / "slurm/job_7/memory.events", "low 0\nhigh 0\nmax 3\noom 1\noom_kill 2\n");
    EXPECT_EQ(cgroup_memory_max("0::/slurm/job_7\n", base), std::uint64_t(419430400));
    EXPECT_EQ(cgroup_oom_kills("0::/slurm/job_7\n", base), std::uint64_t(2));
    // v1's memory controller, "no bound" written as a number near 2^63.
    write_file(root.path() / "memory/docker/abc/memory.limit_in_bytes", "268435456\n");
    // It has 19 digits, so it parses, but it is not below 2^62 and is passed over.
    write_file(root.path() / "memory/docker/memory.limit_in_bytes", "9223372036854771712\n");
    write_file(root.path() / "memory/docker/abc/memory.oom_control", "oom_kill_disable 0\nunder_oom 0\noom_kill 5\n");
    // The memory line wins over the unified "0::/" one, wherever it stands in the list.
    const std::string v1 = "4:memory:/docker/abc\n3:cpuset:/\n0::/\n";
    EXPECT_EQ(cgroup_memory_max(v1, base), std::uint64_t(268435456));
    EXPECT_EQ(cgroup_oom_kills(v1, base), std::uint64_t(5));
    // None set, none told, or a path that would climb out.
    EXPECT_EQ(cgroup_memory_max("0::/elsewhere\n", base), std::nullopt);
    // The events file does not exist, so its text is empty and no key matches.
    EXPECT_EQ(cgroup_oom_kills("0::/elsewhere\n", base), std::nullopt);
    // A path with "/.." in it is skipped, which leaves no cgroup to look in.
    EXPECT_EQ(cgroup_memory_max("0::/../../etc\n", base), std::nullopt);
    EXPECT_EQ(cgroup_memory_max("", base), std::nullopt);
}

}  // namespace
}  // namespace host
