#pragma once
// A small encoder of Apple Video ('rpza') frames, so that the tests' movies of that codec do not
// depend on an encoder that may fail on some machines. Pictures are 15-bit RGB (0RRRRRGGGGGBBBBB),
// their width and height multiples of 4. Every block is coded exactly: a run of blocks of one
// colour, a block of two colours by the four-colour form, a block of more by its sixteen pixels,
// and a run of blocks unchanged since the previous frame by a skip.
#include <cstdint>
#include <vector>

namespace apple_video {

struct picture {
    int width = 0, height = 0;
    std::vector<std::uint16_t> pixels;  // row by row
};

// One frame's chunk; `previous` (null for the first frame) is the picture the decoder holds.
std::vector<std::uint8_t> encode_frame(const picture& frame, const picture* previous);

}  // namespace apple_video
