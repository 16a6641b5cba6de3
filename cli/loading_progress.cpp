/*
 * Times a model's load from construction to destruction and reports it on out. update records the
 * share and decides whether anything is drawn yet; the destructor speaks only if update drew
 * something, so a quick load prints nothing at all.
 */
#include "cli/loading_progress.h"

#include <chrono>

#include "base/outside_text.h"

namespace gyrolume_cli {

namespace {

// Quick loads stay quiet.
constexpr double quiet_seconds = 1.0;
constexpr double redraw_seconds = 0.1;

}  // namespace

loading_progress::loading_progress(std::FILE* out, host::terminal_style style, const std::string& model, clock now)
    : out_(out), style_(style), model_(base::terminal_safe(model)), now_(std::move(now)) {
    if (!now_)
        now_ = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    start_ = now_();
}

double loading_progress::seconds() const { return now_() - start_; }

void loading_progress::update(float share) {
    // The cast cuts off the fraction, so 0.999 shows as 99%. A share outside 0 to 1 keeps the last
    // known percentage.
    if (share >= 0 && share <= 1) share_ = int(share * 100);
    const double now = seconds();
    // After the quiet second, a terminal is redrawn at most every 0.1 s; elsewhere shown_ stops
    // everything after the first line.
    if (now < quiet_seconds || (shown_ && (!style_.redraw_in_place || now - drawn_at_ < redraw_seconds))) return;
    drawn_at_ = now;
    const std::string read = share_ >= 0 ? std::to_string(share_) + "% read, " : "";
    if (style_.redraw_in_place)
        std::fprintf(out_, "\r\033[Kloading %s: %s%.1f s", model_.c_str(), read.c_str(), now);
    else
        std::fprintf(out_, "gyrolume capture: loading %s, a large model\n", model_.c_str());
    std::fflush(out_);
    shown_ = true;
}

loading_progress::~loading_progress() {
    if (!shown_) return;
    if (style_.redraw_in_place) std::fprintf(out_, "\r\033[K");
    std::fprintf(out_, "gyrolume capture: %s loaded in %.1f s\n", model_.c_str(), seconds());
}

}  // namespace gyrolume_cli
