/*
 * Tests the POSIX GetTempPathA and DeleteFileA against the real environment and real files. TMPDIR
 * and the failure switch belong to the whole process, so each test that changes one puts it back
 * before the next test runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/stand_in_test_folder.h"
#include "win32/stand_in_control.h"

namespace {

// Sets TMPDIR for one test and puts the old value back afterwards.
class temporary_folder_variable {
public:
    explicit temporary_folder_variable(const char* value) {
        // The text is copied because setenv or unsetenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        if (value) setenv("TMPDIR", value, 1); else unsetenv("TMPDIR");
    }
    ~temporary_folder_variable() {
        if (old_) setenv("TMPDIR", old_->c_str(), 1); else unsetenv("TMPDIR");
    }

private:
    // Empty when TMPDIR was not set at all, so that the destructor removes the variable instead of
    // leaving it set to an empty text.
    std::optional<std::string> old_;
};

struct temp_path_case {
    const char* tmpdir;
    const char* expected;
};

}  // namespace

TEST(get_temp_path, comes_from_tmpdir_or_tmp_and_ends_in_a_slash) {
    const temp_path_case cases[] = {
        {nullptr, "/tmp/"},
        {"", "/tmp/"},
        {"/var/scratch", "/var/scratch/"},
        {"/var/scratch/", "/var/scratch/"},
    };
    for (const temp_path_case& c : cases) {
        SCOPED_TRACE(c.tmpdir ? c.tmpdir : "(unset)");
        temporary_folder_variable folder(c.tmpdir);
        char buffer[260] = "unchanged";
        // The result leaves out the NUL: 5 for "/tmp/", 13 for "/var/scratch/".
        EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), std::string(c.expected).size());
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(get_temp_path, answers_the_size_needed_and_leaves_a_short_buffer_alone) {
    temporary_folder_variable folder("/var/scratch");
    char buffer[14] = "unchanged";
    // The path has 13 characters, so a length of 13 is one short and the answer counts the NUL.
    // With 14 it just fits, and the answer drops to 13 because success does not count the NUL.
    EXPECT_EQ(GetTempPathA(13, buffer), 14u);  // "/var/scratch/" and the NUL
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_EQ(GetTempPathA(14, buffer), 13u);
    EXPECT_STREQ(buffer, "/var/scratch/");
}

TEST(get_temp_path, a_failure_answers_zero) {
    win32_stand_in::set_temp_path_failure(true);
    char buffer[260] = "unchanged";
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 0u);
    EXPECT_STREQ(buffer, "unchanged");
    // The switch stays on until it is cleared. The checks above are EXPECT, not ASSERT, so a
    // failed one still reaches this line.
    win32_stand_in::set_temp_path_failure(false);
    EXPECT_GT(GetTempPathA(sizeof buffer, buffer), 0u);
}

TEST(delete_file, unlinks_a_file_and_fails_on_a_missing_one) {
    stand_in_test_folder folder;
    folder.write("a.mov", "frames");
    EXPECT_TRUE(DeleteFileA(folder.file("a.mov").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder.file("a.mov")));
    EXPECT_FALSE(DeleteFileA(folder.file("a.mov").c_str()));
}
