/*
 * Runs both functions on real files in a temporary folder, including links and paths that don't
 * exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/stand_in_test_folder.h"
#include "win32/file_identity.h"

TEST(create_new_file, makes_an_empty_file_only_where_none_is) {
    stand_in_test_folder folder;
    folder.write("taken.mov", "user data");
    // A taken name must be refused, and the content read back below shows that the file wasn't
    // emptied.
    EXPECT_FALSE(create_new_file(folder.file("taken.mov").c_str()));
    std::ifstream kept(folder.file("taken.mov"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "user data");

    EXPECT_TRUE(create_new_file(folder.file("free.mov").c_str()));
    EXPECT_EQ(std::filesystem::file_size(folder.file("free.mov")), 0u);
    // The file made by the first call now blocks the second.
    EXPECT_FALSE(create_new_file(folder.file("free.mov").c_str()));
    // Missing folders are not created, so this fails as well.
    EXPECT_FALSE(create_new_file(folder.file("no folder/x.mov").c_str()));
}

TEST(same_file, compares_files_not_spellings) {
    stand_in_test_folder folder;
    folder.write("a.mov", "a");
    folder.write("b.mov", "b");
    std::filesystem::create_directory(folder.path() / "sub");
    // A link back to the folder itself gives a.mov a second path.
    std::filesystem::create_symlink(folder.path(), folder.path() / "link");
    // c.mov is a second name for the same file, so even different file names must compare equal.
    std::filesystem::create_hard_link(folder.file("a.mov"), folder.file("c.mov"));

    EXPECT_TRUE(same_file(folder.file("a.mov").c_str(), folder.file("a.mov").c_str()));
    EXPECT_TRUE(same_file(folder.file("a.mov").c_str(), folder.file("sub/../a.mov").c_str()));
    EXPECT_TRUE(same_file(folder.file("a.mov").c_str(), folder.file("link/a.mov").c_str()));
    EXPECT_TRUE(same_file(folder.file("a.mov").c_str(), folder.file("./c.mov").c_str()));
    EXPECT_FALSE(same_file(folder.file("a.mov").c_str(), folder.file("b.mov").c_str()));
    EXPECT_FALSE(same_file(folder.file("a.mov").c_str(), folder.file("missing.mov").c_str()));
    // Equal spellings are not enough: a file that doesn't exist is not the same as itself.
    EXPECT_FALSE(same_file(folder.file("missing.mov").c_str(), folder.file("missing.mov").c_str()));
}
