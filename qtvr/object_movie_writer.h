#pragma once
// Turns the linear movie of one capture into a QuickTime VR 1.0 object movie.
#include <cstdint>
#include <string>

#include "qtvr/object_view.h"
#include "quicktime/movie_toolbox_types.h"

namespace qtvr {

// How one conversion ended: QuickTime's result code and, on failure, the step that failed and why.
struct conversion_outcome {
    OSErr code = noErr;
    const char* failed_step = "";
    std::string cause;  // what went wrong, in words, as the failing step saw it

    bool written() const { return code == noErr; }
    // Keeps the first failure of the conversion and its cause: the one given, or what the
    // library said of the operation that has just failed. Answers step_code.
    OSErr note(OSErr step_code, const char* step, std::string step_cause = {});
};

// The pan and tilt that the grid's views span, in degrees: the first column's pan to the last
// one's (a full turn of 360 wraps, the last column one step before the first), the first row's
// tilt to the last one's.
struct object_view_ranges {
    float start_pan = 0.0f, end_pan = 360.0f;
    float start_tilt = 90.0f, end_tilt = -20.0f;
};
// The ranges of the module's own orbit: a full turn, from above down to a little below.
constexpr object_view_ranges orbit_view_ranges{};
// The grid of rows by columns views the ranges span, to which object_view.h's rule applies.
grid_angles grid_over(const object_view_ranges& ranges, int rows, int columns);

// Builds the object movie at output_path from the frames of the movie at temporary_path, a
// grid of rows by columns views, and sounds the system's default beep in every case. Both
// paths fit in path_buffer_size bytes, or the conversion fails. The temporary movie is left
// in place.
conversion_outcome write_object_movie(const char* temporary_path, const char* output_path, std::int16_t rows,
                                      std::int16_t columns, const object_view_ranges& ranges = orbit_view_ranges);

}  // namespace qtvr
