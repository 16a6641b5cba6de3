/*
 * Turns a position, a range and a window title into one line of text and writes it to a stdio
 * stream. show() stores the position and title, has line() compose the text from them and the
 * stored range, start point and unit, then either redraws it or prints it when the tenth of the
 * run has changed. set_position() marks where the measured work begins, so rate and time left
 * count only from there. finish() ends the redrawn line.
 */
#include "host/terminal_progress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace host {

terminal_style detect_terminal_style(int fd) {
    terminal_style style;
    const char* term = std::getenv("TERM");
    style.redraw_in_place = isatty(fd) && term && *term && std::strcmp(term, "dumb") != 0;
    const char* no_colour = std::getenv("NO_COLOR");
    // An empty NO_COLOR counts as unset.
    style.colour = style.redraw_in_place && !(no_colour && *no_colour);
    return style;
}

namespace {
double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Rounds to the nearest second and holds negative input at zero: 75 gives "1:15", 3661 gives
// "1:01:01".
std::string duration_text(double seconds) {
    long whole = std::lround(std::max(0.0, seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}
}  // namespace

terminal_progress::terminal_progress(std::FILE* out, terminal_style style, clock now)
    : out_(out), style_(style), now_(now ? std::move(now) : clock(steady_seconds)) {
    start_ = now_();
}

void terminal_progress::set_range(std::int32_t minimum, std::int32_t maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

// Restarts the clock together with the start position; moving one without the other would skew the
// rate in line().
void terminal_progress::set_position(std::int32_t position) {
    position_ = start_position_ = position;
    start_ = now_();
}

std::string terminal_progress::line(std::int32_t position, const std::string& window_title) const {
    const int width = 24;
    // At least 1, so that an empty range does not divide by zero.
    std::int32_t span = std::max(1, maximum_ - minimum_);
    double fraction = std::clamp(double(position - minimum_) / span, 0.0, 1.0);
    int filled = int(fraction * width);
    std::string bar = "[" + std::string(filled, '#') + std::string(width - filled, '-') + "]";
    char counts[96];
    std::snprintf(counts, sizeof counts, " %d/%d", position, maximum_);
    std::string text = bar + counts + (unit_.empty() ? "" : " " + unit_);
    double elapsed = now_() - start_;
    std::int32_t done = position - start_position_;
    // Needs both progress and elapsed time, which keeps the two divisions below off zero: 10 done
    // in 5 s is 2.0 a second, so 30 remaining show as 0:15.
    if (done > 0 && elapsed > 0) {
        double rate = done / elapsed;
        char rate_text[64];
        const std::string left = duration_text((maximum_ - position) / rate);
        // One estimate a line: the module's title carries its own ("(remain N sec)").
        const bool title_estimates = window_title.find("(remain ") != std::string::npos;
        if (unit_.empty() && title_estimates)
            std::snprintf(rate_text, sizeof rate_text, "  %.1f views/s", rate);
        else if (unit_.empty())
            std::snprintf(rate_text, sizeof rate_text, "  %.1f views/s  %s left", rate, left.c_str());
        else
            std::snprintf(rate_text, sizeof rate_text, "  %s left", left.c_str());
        text += rate_text;
    }
    if (!window_title.empty()) text += "  " + window_title;
    return text;
}

void terminal_progress::show(std::int32_t position, const std::string& window_title) {
    position_ = position;
    // An empty title keeps the last one on display.
    if (!window_title.empty()) title_ = window_title;
    std::string text = line(position_, title_);
    if (style_.redraw_in_place) {
        // Carriage return and erase to the end of the line: one line, redrawn.
        if (style_.colour)
            std::fprintf(out_, "\r\x1b[36m%s\x1b[0m\x1b[K", text.c_str());
        else
            std::fprintf(out_, "\r%s\x1b[K", text.c_str());
        drawn_ = true;
    } else {
        std::int32_t span = std::max(1, maximum_ - minimum_);
        int tenth = int(10.0 * (position_ - minimum_) / span);
        // Of 100 views, the first prints as tenth 0 because the stored tenth starts at -1, then
        // views 10, 20 and so on up to 100: 11 lines.
        if (tenth == last_plain_tenth_) return;
        last_plain_tenth_ = tenth;
        std::fprintf(out_, "%s\n", text.c_str());
    }
    std::fflush(out_);
}

void terminal_progress::finish() {
    if (style_.redraw_in_place && drawn_) std::fputc('\n', out_);
    std::fflush(out_);
}

}  // namespace host
