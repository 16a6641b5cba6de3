#include "cli/output_claim.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/test_files.h"

namespace gyrolume_cli {
namespace {

namespace fs = std::filesystem;
using quicktime_testing::scratch_folder;

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// In a folder others may write, someone renames the claim away and puts a link to the user's
// private folder in its place. The work's files still go to the claim, the movie is put in place
// from it, and the claim's removal empties the claim, not the link's target.
TEST(output_claim, works_from_the_folder_it_made_whatever_is_put_at_its_name) {
    scratch_folder folder;
    fs::create_directories(folder / "shared");
    fs::create_directories(folder / "private");
    for (const char* name : {"a.mov", "notes.txt", "spin.mov.frames"}) std::ofstream(folder / ("private/" + std::string(name))) << name;
    {
        output_claim claim(folder / "shared/a.mov", "conversion");
        const fs::path claimed = fs::path(claim.path()).parent_path(), moved = folder / "shared/.gMoved";
        fs::rename(claimed, moved);
        fs::create_directory_symlink(folder / "private", claimed);
        std::ofstream(claim.writing_path()) << "the movie";
        std::ofstream(claim.writing_path_of("spin.mov.frames")) << "frames";
        EXPECT_TRUE(claim.written());
        EXPECT_EQ(read_text(moved / "spin.mov.frames"), "frames");
        claim.place(false);
        EXPECT_EQ(read_text(folder / "shared/a.mov"), "the movie");
    }
    EXPECT_EQ(names_in(folder / "private"), (std::set<std::string>{"a.mov", "notes.txt", "spin.mov.frames"}));
    EXPECT_EQ(read_text(folder / "private/spin.mov.frames"), "spin.mov.frames");
    // The moved claim is emptied; its name, another's now, is left alone.
    EXPECT_TRUE(fs::is_empty(folder / "shared/.gMoved"));
}

// Of two runs into one new name, the second to finish leaves the first's movie, and says so.
TEST(output_claim, never_replaces_a_file_that_appeared_meanwhile_unless_asked) {
    scratch_folder folder;
    output_claim first(folder / "a.mov", "conversion"), second(folder / "a.mov", "conversion");
    std::ofstream(first.writing_path()) << "first";
    std::ofstream(second.writing_path()) << "second";
    first.place(false);
    try {
        second.place(false);
        ADD_FAILURE() << "placed over the first";
    } catch (const output_taken& taken) {
        EXPECT_EQ(std::string(taken.what()),
                  folder / "a.mov" + ": another file appeared there while this conversion ran (another run's?) and is "
                                     "left as it is; this conversion's object movie is kept in " + second.path() +
                      " (give --force to replace it)");
    }
    EXPECT_EQ(read_text(folder / "a.mov"), "first");
    EXPECT_EQ(read_text(second.path()), "second");
}

TEST(output_claim, names_the_files_of_the_claim_by_its_path_in_messages) {
    scratch_folder folder;
    output_claim claim(folder / "a.mov");
    const std::string claimed = fs::path(claim.path()).parent_path().string();
    EXPECT_EQ(claim.shown(claim.writing_path_of("views") + "/a.mov: cannot write"), claimed + "/views/a.mov: cannot write");
    EXPECT_EQ(claim.shown(claim.writing_path() + ": 2 pictures are more than 1 view"), folder / "a.mov" + ": 2 pictures are more than 1 view");
}

}  // namespace
}  // namespace gyrolume_cli
