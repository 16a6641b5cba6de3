#pragma once
// How a grid of views turns and where it opens, both ways: a view's angles and its time, and the
// view nearest angles or at a time. The writer, the photos' movie, the page builder, the dump and
// (through the page's data) the browser player all take these from here; the player's own reading
// of a movie file follows the same rule, and both run one table of cases.
#include <cstdint>
#include <optional>

namespace qtvr {

// A grid's angles in degrees: row 0 at the start tilt, column 0 at the start pan.
struct grid_angles {
    int columns = 1, rows = 1;
    double start_pan = 0, end_pan = 0, start_tilt = 0, end_tilt = 0, initial_pan = 0, initial_tilt = 0;
};

struct grid_view {
    int row = 0, column = 0;
    bool operator==(const grid_view& other) const { return row == other.row && column == other.column; }
};

// Pan wraps around when the range is a full turn either way, whose last column does not repeat the
// first; otherwise it stops at the ends. Tilt never wraps.
bool pan_wraps(const grid_angles& grid);

// Degrees from one column (row) to the next.
double pan_step(const grid_angles& grid);
double tilt_step(const grid_angles& grid);

// The pan of a column and the tilt of a row.
double pan_of(const grid_angles& grid, int column);
double tilt_of(const grid_angles& grid, int row);

// The view nearest a pan and tilt (halves round up), wrapped around a full turn and kept within
// the grid otherwise; nothing for a grid without columns or rows.
std::optional<grid_view> nearest_view(const grid_angles& grid, double pan, double tilt);
// The view nearest the initial pan and tilt.
std::optional<grid_view> initial_view(const grid_angles& grid);

// A movie's time counts frames of frame_duration, and each view holds loop_size frames, views in
// rows of columns. The view a time shows (view 0 when a duration, the loop size or the columns
// are 0), and the time a view starts at.
grid_view view_at_time(std::int64_t time, std::int64_t frame_duration, int loop_size, int columns);
std::int64_t time_of_view(grid_view view, int columns, int loop_size, std::int64_t frame_duration);

}  // namespace qtvr
