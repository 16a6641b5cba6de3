#pragma once
// The steps of one object-movie conversion, each answering a QuickTime result code.
#include <array>
#include <cstdint>
#include <string>

#include "qtvr/quicktime_operations.h"

// Writer's own result codes besides QuickTime's.
constexpr OSErr writer_param_error = paramErr;                     // no video track, no movie
constexpr OSErr writer_no_user_data = userDataItemNotFound;        // the new movie has no user data
constexpr OSErr writer_no_record_block = memFullErr;               // no memory for the record

// The grid of the conversion in progress, set by write_object_movie.
void set_conversion_grid(std::int16_t rows, std::int16_t columns);

OSErr convert_object_movie(const FSSpec* temporary, const FSSpec* output);
OSErr build_intermediate_movie(const FSSpec* intermediate, const FSSpec* temporary);
OSErr copy_first_video_track(Movie source, Movie new_movie);
OSErr view_angles(TimeValue time, TimeValue frame_duration, std::int16_t columns, std::int16_t rows,
                  std::int16_t loop_size, float start_pan, float end_pan, float start_tilt, float end_tilt, float* pan,
                  float* tilt);
OSErr set_controller_type(Movie movie, OSType code);

// The QuickTime VR 1.0 object movie record: 48 big-endian bytes.
std::array<std::uint8_t, 48> navg_record(std::int16_t rows, std::int16_t columns, TimeValue frame_duration,
                                         float initial_pan, float initial_tilt);

// The intermediate file's name as the format rule gives it: the output's last letter
// replaced by '@' when it is 't', otherwise by 't'.
void intermediate_name(FSSpec& spec);

// How the last conversion ended: its code and, on failure, the step that failed.
struct conversion_outcome {
    OSErr code = noErr;
    const char* failed_step = "";
    std::string cause;  // what went wrong, in words, as the failing step saw it
};
conversion_outcome last_conversion_outcome();
