/*
 * Runs the view command in this process on forged movies and checks its exit code, the bytes it
 * writes and what else is left in the folder. The fixture gives each test an empty temporary
 * folder. Where a whole page is compared, page_of makes the expected one in memory through the
 * viewer library, so the command's own part, choosing names and reading and writing files, is what
 * is tested. Two tests change PATH for the whole process and restore it before they assert.
 */
#include "cli/view_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/atom_forge.h"
#include "viewer/view_page.h"

namespace gyrolume_cli {
namespace {

namespace fs = std::filesystem;

class view_command : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time in separate folders,
        // which entries() relies on.
        folder = fs::temp_directory_path() / ("gyrolume_view_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended before TearDown may have left a folder of this name.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // Emptying a folder needs write and search rights on it, so the owner's are restored
        // before the removal.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before its path is returned.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    }
    // A file that cannot be opened reads as an empty string, so a missing page fails the
    // comparison with a page that has content.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A linear movie of three frames, which the page keeps byte for byte.
    static std::vector<std::uint8_t> linear_movie() {
        quicktime_forge::forged_movie forged;
        forged.user_data = {};
        return forged.file();
    }
    // The page that gyrolume view writes for `bytes` under the title "ball.mov".
    static std::string page_of(const std::vector<std::uint8_t>& bytes, const std::string& title = "ball.mov") {
        auto view = viewer::read_view_movie(bytes);
        EXPECT_TRUE(view.ok());
        std::string page;
        if (view) viewer::write_view_page(*view, title, [&](std::string_view piece) {
            page += piece;
            return true;
        });
        return page;
    }
    std::string write_movie(const std::string& name) {
        const auto bytes = linear_movie();
        return write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Counts direct entries only: a web folder is one entry, however many frames it holds.
    size_t entries() const { return std::distance(fs::directory_iterator(folder), fs::directory_iterator()); }
    fs::path folder;
};

TEST_F(view_command, writes_the_page_beside_the_movie_by_default) {
    const std::string movie = write_movie("ball.mov");
    // The values follow the order of view_options: movie, page, open, web, size, full_size,
    // keep_metadata. force and hotspots keep their defaults, so nothing here may be replaced.
    ASSERT_EQ(run_view({movie, "", false, "", {}, false, false}), exit_success);
    EXPECT_EQ(read(folder / "ball.html"), page_of(linear_movie()));
    EXPECT_EQ(entries(), 2u);
}

TEST_F(view_command, writes_the_page_where_asked) {
    const std::string movie = write_movie("ball.mov");
    ASSERT_EQ(run_view({movie, (folder / "page.htm").string(), false, "", {}, false, false}), exit_success);
    // The page carries its frames as base64, so the 20 bytes of a forged frame are sought in
    // encoded form.
    EXPECT_NE(read(folder / "page.htm").find(viewer::base64_encode(std::string(20, '\xb2'))), std::string::npos);
}

TEST_F(view_command, fails_without_output_on_a_malformed_movie) {
    // The explicit length matters: the literal starts with a zero byte and would otherwise give an
    // empty string. The eight bytes are one bare "wide" atom, with no movie atom.
    const std::string movie = write("ball.mov", std::string("\0\0\0\x08wide", 8));
    EXPECT_EQ(run_view({movie, "", false, "", {}, false, false}), exit_failure);
    EXPECT_EQ(run_view({movie, "", false, (folder / "site").string(), {}, false, false}), exit_failure);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(view_command, writes_a_web_folder_whole) {
    const std::string movie = write_movie("ball.mov");
    ASSERT_EQ(run_view({movie, "", false, (folder / "site").string(), {}, false, false}), exit_success);
    EXPECT_TRUE(fs::exists(folder / "site" / "index.html"));
    EXPECT_EQ(read(folder / "site" / "frames" / "000001.jpg"), std::string(20, '\xb2'));
    // Nothing beside it: no page, no partial folder.
    EXPECT_EQ(entries(), 2u);
}

TEST_F(view_command, never_writes_into_a_folder_that_exists) {
    const std::string movie = write_movie("ball.mov");
    // Even an empty folder is refused, since force is false.
    fs::create_directory(folder / "site");
    EXPECT_EQ(run_view({movie, "", false, (folder / "site").string(), {}, false, false}), exit_failure);
    EXPECT_TRUE(fs::is_empty(folder / "site"));
    EXPECT_EQ(entries(), 2u);
}

TEST_F(view_command, fails_without_output_when_the_movie_cannot_be_read) {
    EXPECT_EQ(run_view({(folder / "missing.mov").string(), "", false, "", {}, false, false}), exit_failure);
    EXPECT_EQ(entries(), 0u);
}

TEST_F(view_command, refuses_a_movie_too_large_to_read) {
    const std::string movie = write("huge.mov", "");
    // One byte over 4 GiB; the cast keeps the shift from overflowing int.
    fs::resize_file(movie, (std::uintmax_t(4) << 30) + 1);  // sparse: nothing is written to disk
    EXPECT_EQ(run_view({movie, "", false, "", {}, false, false}), exit_failure);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(view_command, never_replaces_the_movie_with_its_page) {
    // Swapping the extension for ".html" gives this very path, so the default page would overwrite
    // its own input.
    const std::string movie = write("ball.html", "movie");
    EXPECT_EQ(run_view({movie, "", false, "", {}, false, false}), exit_failure);
    EXPECT_EQ(read(movie), "movie");
}

TEST_F(view_command, fails_without_output_when_the_page_folder_is_missing) {
    const std::string movie = write_movie("ball.mov");
    EXPECT_EQ(run_view({movie, (folder / "missing" / "page.html").string(), false, "", {}, false, false}), exit_failure);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(view_command, leaves_an_existing_page_as_it_was_when_writing_fails) {
    const std::string movie = write_movie("ball.mov");
    fs::create_directory(folder / "page.html");  // a folder where the page should go: the rename fails
    EXPECT_EQ(run_view({movie, (folder / "page.html").string(), false, "", {}, false, false}), exit_failure);
    EXPECT_TRUE(fs::is_directory(folder / "page.html"));
    EXPECT_EQ(entries(), 2u);
}

// The browser is started through xdg-open with the page's path as one argument, never through a shell.
TEST_F(view_command, opens_the_page_with_the_path_passed_whole) {
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    const fs::path record = folder / "record";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << record.string() << ".new\"\n"
                                    << "mv \"" << record.string() << ".new\" \"" << record.string() << "\"\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // A shell would split this name at the space and semicolon and run the touch command.
    const std::string movie = write_movie("a b;$(touch pwned)'.mov");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    const int code = run_view({movie, "", true, "", {}, false, false});
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(code, exit_success);
    // run_view may return before the script has finished, so this waits up to 100 times 50 ms,
    // five seconds.
    for (int wait = 0; wait < 100 && !fs::exists(record); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read(record), "1\n" + (folder / "a b;$(touch pwned)'.html").string() + "\n");
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(folder / "pwned"));
}

TEST_F(view_command, reports_a_browser_that_cannot_be_started) {
    const std::string movie = write_movie("ball.mov");
    const std::string path = std::getenv("PATH");
    // The only folder on PATH holds no xdg-open; the page must still be written and kept, though
    // the exit code reports the failure.
    setenv("PATH", folder.c_str(), 1);
    const int code = run_view({movie, "", true, "", {}, false, false});
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(code, exit_failure);
    EXPECT_TRUE(fs::exists(folder / "ball.html"));
}

// A movie that another program keeps writing while the page is made: the page holds what was
// measured, never more, however far the file grows.
TEST_F(view_command, reads_no_more_of_a_growing_movie_than_it_measured) {
    // The movie atom first, then 8 MiB of free space: whole as measured, and damaged by any byte
    // read beyond.
    quicktime_forge::forged_movie forged;
    forged.user_data = {};
    forged.movie_first = true;
    const auto measured = quicktime_forge::cat({forged.file(), quicktime_forge::atom("free", quicktime_forge::zeros(8u << 20))});
    const std::string movie = write("growing.mov", std::string(measured.begin(), measured.end()));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::ofstream out(movie, std::ios::binary | std::ios::app);
        const std::string block(1u << 20, 'b');
        // At most 300 MiB is appended. Read as an atom, "bbbb" would state a size of 0x62626262,
        // about 1.6 GB, more than could ever follow.
        for (int written = 0; written < 300 && !done; ++written) out.write(block.data(), block.size()).flush();
    });
    const int code = run_view({movie, (folder / "page.html").string(), false, "", {}, false, false});
    done = true;
    // Joined before the assertion, which may return: destroying a thread that is still joinable
    // ends the process.
    writer.join();
    ASSERT_EQ(code, exit_success);
    EXPECT_EQ(read(folder / "page.html"), page_of(measured, "growing.mov"));
}

TEST_F(view_command, never_writes_through_a_link_planted_at_a_partial_name) {
    const std::string movie = write_movie("ball.mov");
    const std::string victim = write("victim", "keep");
    // The command runs in this process, so its process id, and a partial name built from it, is
    // known here. Opening either name plainly would follow the link and overwrite the victim.
    for (const std::string& name : {"page.html.partial-" + std::to_string(::getpid()), std::string("page.html.partial")})
        fs::create_symlink(victim, folder / name);
    ASSERT_EQ(run_view({movie, (folder / "page.html").string(), false, "", {}, false, false}), exit_success);
    EXPECT_EQ(read(victim), "keep");
    EXPECT_EQ(read(folder / "page.html"), page_of(linear_movie()));
    // The movie, the victim, both links and the page.
    EXPECT_EQ(entries(), 5u);
}

}  // namespace
}  // namespace gyrolume_cli
