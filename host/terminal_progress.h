#pragma once
// The progress dialog on a terminal: a bar with the count, the rate, the time left and the
// progress window's title. It redraws one line in place on a real terminal, and prints plain
// lines, a few per run, anywhere else (a pipe, a file, TERM=dumb).
#include <cstdio>
#include <functional>
#include <string>

#include "host/stand_in_host.h"

namespace host {

struct terminal_style {
    bool redraw_in_place = false;
    bool colour = false;
};

// What the stream on `fd` can show: in place only on a terminal whose TERM is set and not
// "dumb"; colour only then and without NO_COLOR.
terminal_style detect_terminal_style(int fd);

class terminal_progress : public progress_display {
public:
    using clock = std::function<double()>;  // seconds
    terminal_progress(std::FILE* out, terminal_style style, clock now = nullptr);
    void set_range(std::int32_t minimum, std::int32_t maximum) override;
    void set_position(std::int32_t position) override;
    void show(std::int32_t position, const std::string& window_title) override;
    void finish() override;
    // Counts in `unit` ("pictures", "MB") from now on, with the time left but no rate.
    void count_in(const std::string& unit) { unit_ = unit; }

    // The line shown for this state, without any control codes.
    std::string line(std::int32_t position, const std::string& window_title) const;

private:
    std::FILE* out_;
    terminal_style style_;
    clock now_;
    double start_ = 0;
    std::int32_t minimum_ = 0, maximum_ = 0;
    std::int32_t position_ = 0, start_position_ = 0;
    std::string title_;
    std::string unit_;  // empty: views, with their rate
    int last_plain_tenth_ = -1;
    bool drawn_ = false;
};

}  // namespace host
