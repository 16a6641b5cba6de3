#pragma once
// A PNG file's chunks: its header (IHDR) and a walk over every chunk to IEND, each length
// checked against the file, so that a file passed on byte for byte is whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "photos/byte_source.h"

namespace photos {

struct png_header {
    std::uint32_t width = 0, height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t colour_type = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
    bool animated = false;  // an acTL chunk: APNG, whose players show more than the first picture
};

base::result<png_header> read_png_header(const byte_source& source);

// The PNG file, whole in memory and walked by read_png_header already, without its text chunks
// (tEXt, zTXt, iTXt), which a decoder would otherwise inflate, each up to megabytes, before the
// pixels: a file of a thousand of them takes libpng half a minute, and no view shows them.
std::vector<std::uint8_t> without_text_chunks(const std::vector<std::uint8_t>& png);

// The ICC profile of the file's iCCP chunk, inflated, when it describes RGB values and is whole
// (its header's size is its size); empty otherwise: none, a damaged one, one beyond most_bytes
// (inflating stops there), or one of grey, which the RGB decoded from the file is not.
std::string png_rgb_icc_profile(const std::vector<std::uint8_t>& png, std::size_t most_bytes);

}  // namespace photos
