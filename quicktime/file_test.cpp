/*
 * Checks the arithmetic that sizes the system calls of a copy, on plain numbers and without
 * opening a file.
 */
#include "quicktime/file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace quicktime {
namespace {

struct copy_call_case {
    const char* name;
    // The copy's place in the source and its length, then the size expected of the next call.
    std::uint64_t offset, count, bytes;
};

void PrintTo(const copy_call_case& c, std::ostream* out) { *out << c.name; }

constexpr std::uint64_t kib = 1024, gib = std::uint64_t(1) << 30;

// In the second case the offset is 61440 bytes into its 65536-byte block, which leaves 4096. The
// third needs fewer bytes than its block has left, so it gets them all.
const copy_call_case copy_call_cases[] = {
    {"inside_the_first_block_to_its_end", 36, 10 * gib, 64 * kib - 36},
    {"deep_in_a_block_to_its_end", 64 * kib + 61440, 10 * gib, 4096},
    {"short_of_the_block_end_all", 36, 1000, 1000},
    {"from_a_block_a_gigabyte", 128 * kib, 10 * gib, gib},
    {"from_a_block_less_than_a_gigabyte_all", 0, 5000, 5000},
    {"nothing", 36, 0, 0},
};

class next_copy_call : public ::testing::TestWithParam<copy_call_case> {};

TEST_P(next_copy_call, ends_on_the_source_next_copy_block_then_starts_on_one) {
    // Qualified because the fixture class has the same name as the function and hides it here.
    EXPECT_EQ(quicktime::next_copy_call(GetParam().offset, GetParam().count), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(copies, next_copy_call, ::testing::ValuesIn(copy_call_cases),
                         [](const ::testing::TestParamInfo<copy_call_case>& info) { return std::string(info.param.name); });

TEST(piece_to_boundary, ends_on_the_next_multiple_or_takes_what_is_left) {
    // 100 % 64 is 36, which leaves 28 bytes to 128. An offset already on a multiple gets a whole
    // 64, not 0.
    EXPECT_EQ(piece_to_boundary(100, 1000, 64), 28u);
    EXPECT_EQ(piece_to_boundary(128, 1000, 64), 64u);
    EXPECT_EQ(piece_to_boundary(100, 20, 64), 20u);
}

}  // namespace
}  // namespace quicktime
