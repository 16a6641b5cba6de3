/*
 * Converts between angles, grid cells and movie times by plain arithmetic, with no state kept. To
 * find a view, nearest_view measures how far an angle lies from the start, nearest_step turns that
 * into a whole number of steps, and within brings the number into the grid.
 */
#include "qtvr/object_view.h"

#include <algorithm>
#include <cmath>

namespace qtvr {
namespace {

// The nearest whole step, rounded as the player rounds (Math.round: halves up).
double nearest_step(double offset, double step) {
    if (step == 0) return 0;
    // Half a step below zero gives 0, where std::round would give -1.
    const double steps = std::floor(offset / step + 0.5);
    return std::isfinite(steps) ? steps : 0;
}

int within(double index, int count, bool wraps) {
    if (wraps) {
        // fmod keeps the sign of index, so -1 among 8 columns stays -1 and needs the count added
        // to become 7.
        const double wrapped = std::fmod(index, count);
        return int(wrapped < 0 ? wrapped + count : wrapped);
    }
    // Clamped while still a double, since converting an out-of-range double to int is undefined.
    return int(std::clamp(index, 0.0, double(count - 1)));
}

}  // namespace

bool pan_wraps(const grid_angles& g) { return g.columns > 1 && std::fabs(g.end_pan - g.start_pan) == 360.0; }

double pan_step(const grid_angles& g) {
    if (g.columns <= 1) return 0;
    return (g.end_pan - g.start_pan) / (pan_wraps(g) ? g.columns : g.columns - 1);
}

double tilt_step(const grid_angles& g) { return g.rows <= 1 ? 0 : (g.start_tilt - g.end_tilt) / (g.rows - 1); }

double pan_of(const grid_angles& g, int column) { return g.start_pan + pan_step(g) * column; }

double tilt_of(const grid_angles& g, int row) { return g.start_tilt - tilt_step(g) * row; }

std::optional<grid_view> nearest_view(const grid_angles& g, double pan, double tilt) {
    if (g.columns <= 0 || g.rows <= 0) return std::nullopt;
    grid_view view;
    view.column = within(nearest_step(pan - g.start_pan, pan_step(g)), g.columns, pan_wraps(g));
    view.row = within(nearest_step(g.start_tilt - tilt, tilt_step(g)), g.rows, false);
    return view;
}

std::optional<grid_view> initial_view(const grid_angles& g) { return nearest_view(g, g.initial_pan, g.initial_tilt); }

grid_view view_at_time(std::int64_t time, std::int64_t frame_duration, int loop_size, int columns) {
    if (frame_duration == 0 || loop_size == 0 || columns == 0) return {};
    // Remainders are dropped, so a time inside a view finds that view: 700 at 100 a frame, 2
    // frames a view and 3 columns is view 3, row 1, column 0.
    const std::int64_t view = time / frame_duration / loop_size;
    return grid_view{int(view / columns), int(view % columns)};
}

std::int64_t time_of_view(grid_view view, int columns, int loop_size, std::int64_t frame_duration) {
    return (std::int64_t(view.row) * columns + view.column) * loop_size * frame_duration;
}

}  // namespace qtvr
