/*
 * Runs the display against a scripted clock and an in-memory stream and compares every byte
 * written, so no test waits or needs a terminal.
 */
#include "cli/loading_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace gyrolume_cli {
namespace {

// What the display wrote, fed the shares at the times given.
std::string shown(host::terminal_style style, const std::vector<std::pair<double, float>>& updates, double end) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    double now = 0;
    {
        loading_progress display(out, style, "big\x1b.obj", [&] { return now; });
        for (const auto& [at, share] : updates) {
            now = at;
            display.update(share);
        }
        // Set before the scope ends, because the destructor reads the clock for its closing line.
        now = end;
    }
    // Closing flushes the stream and settles text and size, so both are read only afterwards; the
    // buffer is then ours to free.
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

TEST(loading_progress, a_quick_load_stays_quiet) {
    EXPECT_EQ(shown({true, false}, {{0.2, 0.5f}, {0.9, 1.0f}}, 0.95), "");
    EXPECT_EQ(shown({false, false}, {{0.5, -1.0f}}, 0.99), "");
}

TEST(loading_progress, a_terminal_sees_the_share_and_the_time_redrawn_in_place) {
    // The update at 1.25 s comes 0.05 s after a draw and prints nothing, but its 30% is kept and
    // shown at 1.5 s, when the share is unknown.
    EXPECT_EQ(shown({true, false}, {{0.5, 0.1f}, {1.2, 0.25f}, {1.25, 0.3f}, {1.5, -1.0f}}, 2.0),
              "\r\033[Kloading big\\x1b.obj: 25% read, 1.2 s"
              "\r\033[Kloading big\\x1b.obj: 30% read, 1.5 s"
              "\r\033[Kgyrolume capture: big\\x1b.obj loaded in 2.0 s\n");
}

TEST(loading_progress, elsewhere_one_line_says_so_and_one_the_time) {
    EXPECT_EQ(shown({false, false}, {{1.2, 0.25f}, {1.5, 0.5f}, {9.0, 0.9f}}, 10.0),
              "gyrolume capture: loading big\\x1b.obj, a large model\n"
              "gyrolume capture: big\\x1b.obj loaded in 10.0 s\n");
}

}  // namespace
}  // namespace gyrolume_cli
