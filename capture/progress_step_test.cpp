#include "capture/progress_step.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>

#include "boundary/counted_ref.h"
#include "capture/capture_run.h"
#include "tests/recording_host/capture_fixture.h"

namespace capture {

namespace {

class progress_step_test : public capture_test {
protected:
    progress_step_test() : progress(host.scene()->create_progress("progress", 0)) {}

    // One step, elapsed seconds after the start, with done of total views; tried again in
    // the rare case that the clock ticked meanwhile.
    std::string title_after(double elapsed, int done, int total) {
        for (;;) {
            const std::time_t now = std::time(nullptr);
            capture.state.start_time = now - std::time_t(elapsed);
            capture.state.views_done = done;
            capture.params.total_views = total;
            // Forces a new lookup. A successful step replaces the title, so callers put "progress"
            // back before they call this again.
            capture.state.progress_window = nullptr;
            EXPECT_TRUE(step_progress(progress.get(), capture));
            if (std::time(nullptr) == now) return win32_stand_in::window_text(host.progress_windows.back());
        }
    }

    counted_ref<host_progress> progress;
};

}  // namespace

TEST_F(progress_step_test, the_title_shows_the_views_and_the_truncated_estimate) {
    // The estimate is the time per finished view times the views left: 25 / 10 * 302 is 755, and 7
    // / 3 * 7 is 16.33, shown as 16.
    struct estimate_case {
        double elapsed;
        int done, total;
        const char* title;
    } cases[] = {
        {25, 10, 312, "progress  10/312 (remain 755 sec)"},
        {7, 3, 10, "progress  3/10 (remain 16 sec)"},
        {0, 1, 312, "progress  1/312 (remain 0 sec)"},
        {100, 10, 10, "progress  10/10 (remain 0 sec)"},
    };
    for (const estimate_case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(title_after(c.elapsed, c.done, c.total), c.title);
        SetWindowTextA(host.progress_windows.back(), "progress");
    }
    EXPECT_EQ(host.calls_named("progress.step")[0].arguments, (std::vector<std::string>{"1", "0"}));
}

TEST_F(progress_step_test, any_counts_fit_the_title_buffer) {
    // An estimate beyond any int, and counts of ten digits each: cut at 39 characters.
    const std::string title = title_after(1e6, 1, INT_MAX);
    EXPECT_EQ(title, std::string("progress  1/2147483647 (remain 2147483647 sec)").substr(0, 39));
    SetWindowTextA(host.progress_windows.back(), "progress");
    // INT_MIN is written as a subtraction because 2147483648 does not fit an int. The views left,
    // 4294967295, do not fit either, so the step subtracts in double; the title would pass 39
    // characters even with a short estimate.
    EXPECT_EQ(title_after(5, -2147483647 - 1, 2147483647).size(), 39u);
}

TEST_F(progress_step_test, the_window_is_looked_up_until_found_and_then_kept) {
    win32_stand_in::destroy_window(host.progress_windows.back());
    capture.params.total_views = 10;
    capture.state.start_time = std::time(nullptr);
    capture.state.progress_window = nullptr;

    capture.state.views_done = 1;
    EXPECT_TRUE(step_progress(progress.get(), capture));  // no window yet: nothing to retitle
    EXPECT_EQ(capture.state.progress_window, nullptr);

    HWND window = win32_stand_in::create_window("progress");
    capture.state.views_done = 2;
    EXPECT_TRUE(step_progress(progress.get(), capture));
    EXPECT_EQ(capture.state.progress_window, window);
    // The first 14 characters end with the counts; the estimate after them depends on the clock.
    EXPECT_EQ(win32_stand_in::window_text(window).substr(0, 14), "progress  2/10");

    // A newer window titled "progress" is not looked for any more.
    HWND newer = win32_stand_in::create_window("progress");
    capture.state.views_done = 3;
    EXPECT_TRUE(step_progress(progress.get(), capture));
    EXPECT_EQ(win32_stand_in::window_text(window).substr(0, 14), "progress  3/10");
    EXPECT_EQ(win32_stand_in::window_text(newer), "progress");
    win32_stand_in::destroy_window(window);
    win32_stand_in::destroy_window(newer);
}

TEST_F(progress_step_test, any_exception_in_the_step_is_a_cancel) {
    // Covers the host's own cancel first and then an unrelated exception, both of which the step's
    // catch-all turns into false. The third call succeeds, so a failure leaves nothing behind that
    // blocks later steps.
    host.cancel_at_step = 1;
    EXPECT_FALSE(step_progress(progress.get(), capture));
    host.throw_at("progress.step", 2);
    EXPECT_FALSE(step_progress(progress.get(), capture));
    EXPECT_TRUE(step_progress(progress.get(), capture));
    EXPECT_EQ(host.steps, 2);  // the failing call threw before it counted
}

}  // namespace capture
