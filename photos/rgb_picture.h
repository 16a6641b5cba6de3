#pragma once
// A decoded picture: 8-bit RGB, three bytes a pixel, rows top to bottom without padding.
#include <cstdint>
#include <string>
#include <vector>

#include "photos/exif_orientation.h"

namespace photos {

struct rgb_picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::string profile;  // the ICC profile of RGB values the pixels are in; empty: sRGB
};

// The picture turned and mirrored as its orientation says, so that it stands as it was shot.
rgb_picture turned_upright(const rgb_picture& stored, orientation turn);

}  // namespace photos
