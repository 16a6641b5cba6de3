/*
 * Exercises partial_file on real files in a scratch folder: the name it picks, what lies on disk
 * before and after commit, and the failure it reports. The calls to write and commit are tested
 * with ASSERT_FALSE because their status converts to true on failure. The last test turns to
 * file::create itself, which must refuse a symbolic link.
 */
#include "quicktime/partial_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/test_files.h"

namespace {

using quicktime_testing::read_bytes;
using quicktime_testing::scratch_folder;
using quicktime_testing::write_bytes;

TEST(partial_file, is_made_beside_the_destination_under_a_name_no_one_can_guess) {
    scratch_folder folder;
    auto first = quicktime::partial_file::create(folder / "ball.mov");
    auto second = quicktime::partial_file::create(folder / "ball.mov");
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first->path().rfind(folder / "ball.mov.partial-", 0), 0u) << first->path();
    // The suffix after ".partial-" is 16 characters long.
    EXPECT_EQ(first->path().size(), (folder / "ball.mov.partial-").size() + 16);
    // Both files exist at once here, so the second create has to find a name of its own for the
    // same destination.
    EXPECT_NE(first->path(), second->path());
}

TEST(partial_file, replaces_the_destination_only_when_committed) {
    scratch_folder folder;
    write_bytes(folder / "ball.mov", {1});
    std::string kept_path;
    {
        // This one leaves its scope without a commit, so the destructor has to remove the file.
        // The path is copied out because the object is gone when it is checked.
        auto dropped = quicktime::partial_file::create(folder / "ball.mov");
        ASSERT_TRUE(dropped.ok());
        ASSERT_FALSE(dropped->out().write("x", 1));
        kept_path = dropped->path();
    }
    EXPECT_FALSE(quicktime::file_exists(kept_path));
    EXPECT_EQ(read_bytes(folder / "ball.mov"), std::vector<std::uint8_t>{1});

    auto committed = quicktime::partial_file::create(folder / "ball.mov");
    ASSERT_TRUE(committed.ok());
    ASSERT_FALSE(committed->out().write("\x02", 1));
    ASSERT_FALSE(committed->commit());
    EXPECT_EQ(read_bytes(folder / "ball.mov"), std::vector<std::uint8_t>{2});
    // One entry is left, ball.mov: the dropped file is removed and the committed one has lost its
    // temporary name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(partial_file, takes_the_place_of_an_empty_placeholder_or_of_a_link_without_touching_its_target) {
    scratch_folder folder;
    write_bytes(folder / "placeholder.mov", {});
    write_bytes(folder / "victim", {9});
    ASSERT_EQ(::symlink((folder / "victim").c_str(), (folder / "link.mov").c_str()), 0);
    for (const char* name : {"placeholder.mov", "link.mov"}) {
        SCOPED_TRACE(name);
        auto committed = quicktime::partial_file::create(folder / name);
        ASSERT_TRUE(committed.ok());
        ASSERT_FALSE(committed->out().write("\x03", 1));
        ASSERT_FALSE(committed->commit());
        EXPECT_EQ(read_bytes(folder / name), std::vector<std::uint8_t>{3});
    }
    // The rename replaces the link itself, so the file it pointed to keeps its 9.
    EXPECT_EQ(read_bytes(folder / "victim"), std::vector<std::uint8_t>{9});
    // The placeholder, the former link and the victim, with no partial file left over.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);
}

TEST(partial_file, reports_a_folder_it_cannot_write_into) {
    scratch_folder folder;
    auto made = quicktime::partial_file::create(folder / "missing/ball.mov");
    ASSERT_FALSE(made.ok());
    // The failure names the destination the caller asked for, not the temporary path.
    EXPECT_EQ(base::describe(made.failure()), folder / "missing/ball.mov" + ": cannot create: No such file or directory");
}

// A link planted where a truncating create goes is refused, never followed.
TEST(file_create, never_writes_through_a_symbolic_link) {
    scratch_folder folder;
    write_bytes(folder / "victim", {7, 7});
    ASSERT_EQ(::symlink((folder / "victim").c_str(), (folder / "out.mov").c_str()), 0);
    auto created = quicktime::file::create(folder / "out.mov", false);
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.failure().reason, "cannot create: Too many levels of symbolic links");
    EXPECT_EQ(read_bytes(folder / "victim"), (std::vector<std::uint8_t>{7, 7}));
}

}  // namespace
