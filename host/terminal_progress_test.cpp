#include "host/terminal_progress.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace host {
namespace {

// What a progress run writes, with a clock that advances one second per view.
std::string run(terminal_style style, int views) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    double now = 100;
    {
        terminal_progress progress(out, style, [&] { return now; });
        progress.set_range(0, views);
        progress.set_position(0);
        for (int i = 1; i <= views; ++i) {
            now += 1;
            progress.show(i, "progress  " + std::to_string(i) + "/" + std::to_string(views));
        }
        progress.finish();
    }
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

TEST(terminal_progress, shows_count_rate_time_left_and_the_window_title) {
    double now = 0;
    terminal_progress progress(stdout, {}, [&] { return now; });
    progress.set_range(0, 40);
    progress.set_position(0);
    now = 5;
    EXPECT_EQ(progress.line(10, "Capturing"), "[######------------------] 10/40  2.0 views/s  0:15 left  Capturing");
    // One estimate a line: the module's title has its own.
    EXPECT_EQ(progress.line(10, "progress  10/40 (remain 15 sec)"),
              "[######------------------] 10/40  2.0 views/s  progress  10/40 (remain 15 sec)");
}

TEST(terminal_progress, counts_in_a_unit_without_a_rate) {
    double now = 0;
    terminal_progress progress(stdout, {}, [&] { return now; });
    progress.count_in("MB");
    progress.set_range(0, 300);
    progress.set_position(0);
    now = 2;
    EXPECT_EQ(progress.line(100, "Writing spin.mov"), "[########----------------] 100/300 MB  0:04 left  Writing spin.mov");
}

TEST(terminal_progress, redraws_one_line_in_place_on_a_terminal) {
    std::string text = run({true, false}, 3);
    EXPECT_EQ(text.find('\n'), text.size() - 1);  // a single line, ended once at the finish
    EXPECT_NE(text.find("\r[#"), std::string::npos);
    EXPECT_NE(text.find("\x1b[K"), std::string::npos);
    EXPECT_EQ(text.find("\x1b[36m"), std::string::npos);  // no colour asked
    EXPECT_NE(run({true, true}, 3).find("\x1b[36m"), std::string::npos);
}

TEST(terminal_progress, prints_a_few_plain_lines_elsewhere) {
    std::string text = run({false, false}, 100);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    int lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 11);  // the first view, then one line per tenth of the run
    EXPECT_NE(text.find("100/100"), std::string::npos);
}

TEST(terminal_progress, detects_what_the_stream_can_show) {
    setenv("TERM", "xterm", 1);
    // A pipe is no terminal, whatever TERM says.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(detect_terminal_style(fds[1]).redraw_in_place);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace host
