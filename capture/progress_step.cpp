#include "capture/progress_step.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "capture/capture_run.h"
#include "win32/windows_api.h"

namespace capture {

namespace {

// The estimate truncated toward zero; one too large for an int shows as the largest.
int seconds_left(double elapsed, int views_done, int total_views) {
    const double remaining = elapsed / views_done * (double(total_views) - views_done);
    if (std::isnan(remaining)) return 0;
    if (remaining >= double(INT_MAX)) return INT_MAX;
    if (remaining <= double(INT_MIN)) return INT_MIN;
    return static_cast<int>(remaining);
}

}  // namespace

bool step_progress(host_progress* progress, capture_run& run) {
    try {
        progress->step(1, 0);
        // The window is found by its first title, which the first retitle replaces: look it
        // up until found and keep it for the rest of the run.
        if (!run.state.progress_window) {
            run.state.progress_window = FindWindowA(nullptr, "progress");
            if (!run.state.progress_window) return true;
        }
        const double elapsed = std::difftime(std::time(nullptr), run.state.start_time);
        char title[40];
        std::snprintf(title, sizeof title, "progress  %d/%d (remain %d sec)", run.state.views_done,
                      run.params.total_views,
                      seconds_left(elapsed, run.state.views_done, run.params.total_views));
        SetWindowTextA(run.state.progress_window, title);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace capture
