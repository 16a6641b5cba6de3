#pragma once
// The orientation tag (0x0112) of an Exif block's first image directory: how the stored
// picture must be turned or mirrored to stand as it was shot.
#include <cstdint>
#include <vector>

#include "base/error.h"

namespace photos {

// The TIFF values 1 to 8: 1 as stored, 6 turned a quarter clockwise to stand upright, ...
enum class orientation : std::uint8_t {
    as_stored = 1,
    mirrored = 2,
    half_turn = 3,
    half_turn_mirrored = 4,
    transposed = 5,
    quarter_clockwise = 6,
    transversed = 7,
    quarter_anticlockwise = 8,
};

// Whether upright pictures of this orientation swap width and height.
bool swaps_sides(orientation o);

// The orientation the block's first directory gives; as stored when it has none or a value
// outside 1 to 8. tiff holds the TIFF structure after "Exif\0\0"; offsets in errors are
// relative to it plus base.
base::result<orientation> read_exif_orientation(const std::vector<std::uint8_t>& tiff, std::uint64_t base = 0);

// Sets the block's orientation to 1, as stored, in place, for a picture turned upright; false
// when it has no orientation entry to set (or cannot be read).
bool set_upright(std::vector<std::uint8_t>& tiff);

}  // namespace photos
