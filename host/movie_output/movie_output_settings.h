#pragma once
// How the host's movie output encodes and times its frames, and who sees them.
#include <cstdint>
#include <functional>
#include <vector>

#include "host/movie_output/frame_encoding.h"
#include "host/render/image_buffer.h"

namespace host {

struct movie_output_settings {
    frame_encoding encoding;
    std::uint32_t time_scale = 600;     // units per second
    std::uint32_t frame_duration = 60;  // units per frame: ten frames a second
    // The frame the movie's current time shows, which an object movie made of it opens at; the
    // first when fewer frames were written.
    std::uint32_t opening_frame = 0;
    // Frames encoded at once, on the shared workers beside the renderer; 0: one per worker.
    int encoders = 0;
    // Sees every frame, with its index from 0, on the encoders' threads: several frames at
    // once. A failure there is the frame's.
    std::function<void(int index, const image_buffer& frame)> on_frame;
    // A frame kept from an earlier run of the same capture: true, with its encoded sample, for a
    // frame whose sample is written as it is, its pixels neither encoded nor shown to on_frame.
    std::function<bool(int index, std::vector<std::uint8_t>& sample)> kept_sample;
};

}  // namespace host
