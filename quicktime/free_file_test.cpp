/*
 * Runs create_free_file against real files in a scratch folder that each test makes for itself.
 * The cases go from a free name, through names that are taken or lead to the avoided file, to a
 * folder that is missing. Suffixed names are random, so the tests check their prefix and length
 * instead of a fixed name.
 */
#include "quicktime/free_file.h"

#include <gtest/gtest.h>

#include "quicktime/file.h"
#include "tests/support/test_files.h"

namespace {

using quicktime_testing::read_bytes;
using quicktime_testing::scratch_folder;
using quicktime_testing::write_bytes;

TEST(create_free_file, takes_the_wanted_name_when_it_is_free) {
    scratch_folder folder;
    auto made = quicktime::create_free_file(folder / "ball.mot", folder / "ball.mov");
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made->path(), folder / "ball.mot");
    EXPECT_TRUE(quicktime::file_exists(folder / "ball.mot"));
}

TEST(create_free_file, passes_over_names_that_are_taken) {
    scratch_folder folder;
    write_bytes(folder / "ball.mot", {1});
    write_bytes(folder / "ball.mot-1", {2});
    auto made = quicktime::create_free_file(folder / "ball.mot", folder / "ball.mov");
    ASSERT_TRUE(made.ok());
    // Another name no one could have planted beforehand.
    EXPECT_EQ(made->path().rfind(folder / "ball.mot-", 0), 0u) << made->path();
    // The suffix has 16 digits, one for each four bits of a 64-bit value.
    EXPECT_EQ(made->path().size(), (folder / "ball.mot-").size() + 16);
    EXPECT_EQ(read_bytes(folder / "ball.mot"), std::vector<std::uint8_t>{1});
    EXPECT_EQ(read_bytes(folder / "ball.mot-1"), std::vector<std::uint8_t>{2});
}

TEST(create_free_file, passes_over_a_new_name_that_turns_out_to_be_the_avoided_file) {
    scratch_folder folder;
    // The avoided name leads to the wanted one, as "ball.moT" and "ball.mot" do where case is
    // ignored: once the wanted file exists, both names are one file.
    std::filesystem::create_symlink(folder / "ball.mot", folder / "ball.moT");
    // The first attempt creates ball.mot, finds that ball.moT now leads to it, removes it and goes
    // on to a suffixed name.
    auto made = quicktime::create_free_file(folder / "ball.mot", folder / "ball.moT");
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made->path().rfind(folder / "ball.mot-", 0), 0u) << made->path();
    EXPECT_FALSE(quicktime::file_exists(folder / "ball.mot"));
}

TEST(create_free_file, reports_a_folder_that_does_not_exist) {
    scratch_folder folder;
    auto made = quicktime::create_free_file(folder / "none/ball.mot", folder / "none/ball.mov");
    ASSERT_FALSE(made.ok());
    // No file has the candidate name, so this is no clash and the first error is returned without
    // another try.
    EXPECT_EQ(base::describe(made.failure()), folder / "none/ball.mot" + ": cannot create: No such file or directory");
}

}  // namespace
