#pragma once
// How a grid of views turns and where it opens. The page builder, the dump and (through the page's
// data) the browser player all take these from here; the player's own reading of a movie file
// follows the same rule, and both run one table of cases.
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

// The view nearest the initial pan and tilt (halves round up), wrapped around a full turn and
// kept within the grid otherwise; nothing for a grid without columns or rows.
std::optional<grid_view> initial_view(const grid_angles& grid);

}  // namespace qtvr
