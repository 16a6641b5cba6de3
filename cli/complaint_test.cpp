#include "cli/complaint.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/held_paths.h"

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

// A file reached through a folder held open, /proc/self/fd/N/NAME, is named as the user gave it:
// the claimed file by the output's name, another file of the claim by the claim's path, a folder
// of the claim by the output folder's name (made safe to show), a longer name by the folder's.
TEST(complaint, names_files_reached_through_a_held_folder_as_the_user_gave_them) {
    name_held_path("/proc/self/fd/7/", "movies/.gAbCdEf/");
    name_held_path("/proc/self/fd/7/spin.mov", "movies/spin.mov");
    name_held_path("/proc/self/fd/7/output", "movies/site\x1b[2J");
    testing::internal::CaptureStderr();
    complain("view", "%s\n",
             "/proc/self/fd/7/spin.mov: cannot write; /proc/self/fd/7/spin.mov.frames: gone; "
             "cannot create /proc/self/fd/7/output/frames; /proc/self/fd/70/x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gyrolume view: movies/spin.mov: cannot write; movies/.gAbCdEf/spin.mov.frames: gone; "
              "cannot create movies/site\\x1b[2J/frames; /proc/self/fd/70/x\n");
    forget_held_paths("/proc/self/fd/7/");
    EXPECT_EQ(as_given("/proc/self/fd/7/spin.mov"), "/proc/self/fd/7/spin.mov");
}

}  // namespace
}  // namespace gyrolume_cli
