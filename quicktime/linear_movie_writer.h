#pragma once
// Writes a linear QuickTime movie with one video track, frame by frame as the frames come:
// each encoded sample goes straight to the file; only its size and duration stay in memory.
// The file is a complete movie once finish has succeeded; a writer dropped before that, or
// whose finish failed, removes its file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quicktime/base_names.h"
#include "quicktime/file.h"
#include "quicktime/four_char_code.h"
#include "quicktime/movie.h"

namespace quicktime {

struct linear_movie_format {
    four_char_code codec = make_code("jpeg");  // as stored in the sample description: 'jpeg', 'png ', ...
    std::uint16_t width = 0, height = 0;
    std::uint32_t time_scale = 600;  // units per second of the movie and its media
    std::uint16_t depth = 24;        // bits per pixel the frames decode to
    std::string compressor_name;     // shown by players; at most 31 bytes are kept
};

// The video sample description of frames of this format, naming data reference 1.
std::vector<std::uint8_t> video_sample_description(const linear_movie_format& format);

class linear_movie_writer {
public:
    static result<linear_movie_writer> create(const std::string& path, const linear_movie_format& format);

    linear_movie_writer(linear_movie_writer&&) = default;
    linear_movie_writer& operator=(linear_movie_writer&&) = default;
    ~linear_movie_writer();

    // Appends one encoded frame that lasts duration units of the time scale.
    status append_sample(const void* data, std::size_t size, std::uint32_t duration);
    // Writes the movie atom after the frames, with current_time as the movie's current time.
    status finish(std::uint32_t current_time = 0);

    std::uint32_t sample_count() const { return std::uint32_t(description_.tracks[0].content.samples.sizes.size()); }

private:
    linear_movie_writer() = default;
    status fail(error failure);

    file out_;
    movie description_;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace quicktime
