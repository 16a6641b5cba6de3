#include "cli/complaint.h"

#include <gtest/gtest.h>

#include <string>

namespace gyrolume_cli {
namespace {

TEST(complaint, is_one_line_after_the_command_s_name) {
    testing::internal::CaptureStderr();
    complain("view", "%s: %d views\n", "spin.mov", 24);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gyrolume view: spin.mov: 24 views\n");
}

TEST(complaint, keeps_a_long_text_whole) {
    const std::string text(100000, 'x');
    testing::internal::CaptureStderr();
    complain("convert", "%s\n", text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gyrolume convert: " + text + "\n");
}

}  // namespace
}  // namespace gyrolume_cli
