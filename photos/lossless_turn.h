#pragma once
// A JPEG photo stored turned (a camera held upright) made to stand upright without decoding
// it: libjpeg-turbo's lossless transform moves its DCT blocks, every segment (Exif, ICC, ...)
// is carried over, and the Exif orientation then says "as stored".
#include <optional>
#include <string>
#include <vector>

#include "photos/exif_orientation.h"

namespace photos {

// The picture standing upright, or nothing when a lossless turn cannot keep every pixel: an
// edge of partial blocks would have to move to the top or the left (then it is decoded and
// encoded again instead), or the picture is none that libjpeg-turbo transforms.
std::optional<std::vector<std::uint8_t>> turned_losslessly(const std::vector<std::uint8_t>& jpeg, orientation turn);

// libjpeg-turbo's lossless transform alone, which holds every coefficient of the picture at once:
// the turned picture with its segments as they were, or nothing where it would not be perfect.
std::optional<std::vector<std::uint8_t>> turned_by_libjpeg_turbo(const std::vector<std::uint8_t>& jpeg,
                                                                 orientation turn);

}  // namespace photos
