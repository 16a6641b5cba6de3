#include "cli/view_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "viewer/view_page.h"

namespace gyrolume_cli {
namespace {

namespace fs = std::filesystem;

class view_command : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("gyrolume_view_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    size_t entries() const { return std::distance(fs::directory_iterator(folder), fs::directory_iterator()); }
    fs::path folder;
};

TEST_F(view_command, writes_the_page_beside_the_movie_by_default) {
    const std::string movie = write("ball.mov", std::string("\0\0\0\x08wide", 8));
    ASSERT_EQ(run_view({movie, "", false}), exit_success);
    EXPECT_EQ(read(folder / "ball.html"), viewer::make_view_page(std::string("\0\0\0\x08wide", 8), "ball.mov"));
    EXPECT_EQ(entries(), 2u);
}

TEST_F(view_command, writes_the_page_where_asked) {
    const std::string movie = write("ball.mov", "movie");
    ASSERT_EQ(run_view({movie, (folder / "page.htm").string(), false}), exit_success);
    EXPECT_NE(read(folder / "page.htm").find(viewer::base64_encode("movie")), std::string::npos);
}

TEST_F(view_command, fails_without_output_when_the_movie_cannot_be_read) {
    EXPECT_EQ(run_view({(folder / "missing.mov").string(), "", false}), exit_failure);
    EXPECT_EQ(entries(), 0u);
}

TEST_F(view_command, refuses_a_movie_too_large_for_a_page) {
    const std::string movie = write("huge.mov", "");
    fs::resize_file(movie, (256u << 20) + 1);  // sparse: nothing is written to disk
    EXPECT_EQ(run_view({movie, "", false}), exit_failure);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(view_command, never_replaces_the_movie_with_its_page) {
    const std::string movie = write("ball.html", "movie");
    EXPECT_EQ(run_view({movie, "", false}), exit_failure);
    EXPECT_EQ(read(movie), "movie");
}

TEST_F(view_command, fails_without_output_when_the_page_folder_is_missing) {
    const std::string movie = write("ball.mov", "movie");
    EXPECT_EQ(run_view({movie, (folder / "missing" / "page.html").string(), false}), exit_failure);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(view_command, leaves_an_existing_page_as_it_was_when_writing_fails) {
    const std::string movie = write("ball.mov", "movie");
    fs::create_directory(folder / "page.html");  // a folder where the page should go: the rename fails
    EXPECT_EQ(run_view({movie, (folder / "page.html").string(), false}), exit_failure);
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
    const std::string movie = write("a b;$(touch pwned)'.mov", "movie");
    const std::string path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    const int code = run_view({movie, "", true});
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(code, exit_success);
    for (int wait = 0; wait < 100 && !fs::exists(record); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read(record), "1\n" + (folder / "a b;$(touch pwned)'.html").string() + "\n");
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(folder / "pwned"));
}

TEST_F(view_command, reports_a_browser_that_cannot_be_started) {
    const std::string movie = write("ball.mov", "movie");
    const std::string path = std::getenv("PATH");
    setenv("PATH", folder.c_str(), 1);
    const int code = run_view({movie, "", true});
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(code, exit_failure);
    EXPECT_TRUE(fs::exists(folder / "ball.html"));
}

// The base64 text embedded in a page, decoded.
std::string embedded_movie(const std::string& page) {
    const std::string start = "id=\"gyrolume-movie\">";
    const size_t from = page.find(start) + start.size();
    const std::string text = page.substr(from, page.find("</script>", from) - from);
    std::string bytes;
    unsigned group = 0;
    int bits = 0;
    for (const char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        if (c == '=' || !at) break;
        group = group << 6 | unsigned(at - digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += char((group >> bits) & 0xff);
        }
    }
    return bytes;
}

// A movie that another program keeps writing while the page is made: the page holds what was
// measured, never more, however far the file grows.
TEST_F(view_command, reads_no_more_of_a_growing_movie_than_it_measured) {
    const std::string movie = write("growing.mov", std::string(8u << 20, 'a'));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::ofstream out(movie, std::ios::binary | std::ios::app);
        const std::string block(1u << 20, 'b');
        for (int written = 0; written < 300 && !done; ++written) out.write(block.data(), block.size()).flush();
    });
    const int code = run_view({movie, (folder / "page.html").string(), false});
    done = true;
    writer.join();
    ASSERT_EQ(code, exit_success);
    const std::string embedded = embedded_movie(read(folder / "page.html"));
    EXPECT_GE(embedded.size(), 8u << 20);
    EXPECT_LE(embedded.size(), 256u << 20);
    EXPECT_EQ(embedded, read(movie).substr(0, embedded.size()));
}

TEST_F(view_command, never_writes_through_a_link_planted_at_a_partial_name) {
    const std::string movie = write("ball.mov", "movie");
    const std::string victim = write("victim", "keep");
    for (const std::string name : {"page.html.partial-" + std::to_string(::getpid()), std::string("page.html.partial")})
        fs::create_symlink(victim, folder / name);
    ASSERT_EQ(run_view({movie, (folder / "page.html").string(), false}), exit_success);
    EXPECT_EQ(read(victim), "keep");
    EXPECT_EQ(embedded_movie(read(folder / "page.html")), "movie");
    EXPECT_EQ(entries(), 5u);
}

}  // namespace
}  // namespace gyrolume_cli
