#pragma once
// What a movie holds, in words: its tracks and, for an object movie, its record. One routine
// serves the command line and the tests.
#include <functional>
#include <optional>
#include <string>

#include "quicktime/movie.h"

namespace quicktime {

// The QuickTime VR 1.0 object movie record, read from its 48 bytes.
struct object_movie_record {
    std::int16_t version = 0, columns = 0, rows = 0, reserved = 0, loop_size = 0, frame_duration = 0,
                 movie_type = 0, loop_ticks = 0;
    double field_of_view = 0, start_pan = 0, end_pan = 0, end_tilt = 0, start_tilt = 0, initial_pan = 0,
           initial_tilt = 0;
    std::int32_t reserved_end = 0;
};

std::optional<object_movie_record> read_object_movie_record(const std::vector<std::uint8_t>& bytes);

// The view the record's initial pan and tilt fall on, as (row, column); nothing for a grid
// without columns or rows.
std::optional<std::pair<int, int>> initial_view(const object_movie_record& record);

enum class dump_format { text, json };

// The name a decoding library gives a video codec; empty for a codec it does not know.
using codec_namer = std::function<std::string(four_char_code codec)>;

// With a namer, each video track names its codec's decoder beside the code.
std::string dump_movie(const movie& m, const std::string& path, dump_format format,
                       const codec_namer& name_codec = nullptr);

}  // namespace quicktime
