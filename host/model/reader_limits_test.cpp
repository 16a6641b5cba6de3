#include "host/model/reader_limits.h"

#include <gtest/gtest.h>

#include "tests/support/variable_set.h"

namespace host {
namespace {

struct limit_case {
    const char* what;
    inherited_limits inherited;
    std::uint64_t amount;
    std::string said;
};

TEST(reader_limits, the_smallest_of_the_budget_and_the_inherited_limits_holds_and_is_named) {
    testing_support::variable_set memory("GYROLUME_MODEL_MEMORY", "4G");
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
         "the memory.max of gyrolume's cgroup of 419430400 bytes of address space"},
        {"limits above the budget", {std::uint64_t(8) << 30, std::uint64_t(9) << 30, std::uint64_t(10) << 30}, budget,
         "the limit of 4294967296 bytes of address space for the process that reads one model (GYROLUME_MODEL_MEMORY raises it)"},
    };
    for (const limit_case& c : cases) {
        const limit_in_force chosen = choose_limit(budgets::model_reading_memory, c.inherited, "-v");
        EXPECT_EQ(chosen.amount, c.amount) << c.what;
        EXPECT_EQ(chosen.said, c.said) << c.what;
    }
}

}  // namespace
}  // namespace host
