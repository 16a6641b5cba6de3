#pragma once
// The host's movie output: a linear QuickTime movie, one encoded sample per frame, written
// with the movie-file library as the frames come.
#include <cstdint>
#include <functional>

#include "host/frame_encoding.h"
#include "host/stand_in_host.h"

namespace host {

struct movie_output_settings {
    frame_encoding encoding;
    std::uint32_t time_scale = 600;     // units per second
    std::uint32_t frame_duration = 60;  // units per frame: ten frames a second
    // Frames encoded at once, on the shared workers beside the renderer; 0: one per worker.
    int encoders = 0;
    // Sees every frame, with its index from 0, on the encoders' threads: several frames at
    // once. A failure there is the frame's.
    std::function<void(int index, const image_buffer& frame)> on_frame;
};

// Opening fails, and each frame or the finish fails, with host_error naming the file.
movie_sink_factory movie_file_output(movie_output_settings settings);

}  // namespace host
