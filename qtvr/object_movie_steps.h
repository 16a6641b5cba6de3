#pragma once
// The steps of one object-movie conversion, each answering a QuickTime result code or the
// conversion's outcome.
#include <cstdint>

#include "qtvr/navg_record.h"
#include "qtvr/object_movie_writer.h"
#include "quicktime/movie_toolbox.h"

namespace qtvr {

// Writer's own result codes besides QuickTime's.
constexpr OSErr writer_param_error = paramErr;               // no video track, no movie
constexpr OSErr writer_no_user_data = userDataItemNotFound;  // the new movie has no user data
constexpr OSErr writer_no_record_block = memFullErr;         // no memory for the record

// The grid of views of one conversion.
struct object_grid {
    std::int16_t rows = 0, columns = 0;
};

conversion_outcome convert_object_movie(const FSSpec* temporary, const FSSpec* output, object_grid grid,
                                        const object_view_ranges& ranges = orbit_view_ranges);
conversion_outcome build_intermediate_movie(const FSSpec* intermediate, const FSSpec* temporary, object_grid grid,
                                            const object_view_ranges& ranges = orbit_view_ranges);
OSErr copy_first_video_track(Movie source, Movie new_movie);
OSErr view_angles(TimeValue time, TimeValue frame_duration, std::int16_t columns, std::int16_t rows,
                  std::int16_t loop_size, float start_pan, float end_pan, float start_tilt, float end_tilt, float* pan,
                  float* tilt);
OSErr set_controller_type(Movie movie, OSType code);

// The record the writer stores: the ranges, the grid, the frame duration's low 16 bits and the
// initial view.
navg_record object_movie_record(object_grid grid, TimeValue frame_duration, float initial_pan, float initial_tilt,
                                const object_view_ranges& ranges = orbit_view_ranges);

// The intermediate file's name as the format rule gives it: the output's last letter
// replaced by '@' when it is 't', otherwise by 't'.
void intermediate_name(FSSpec& spec);

}  // namespace qtvr
