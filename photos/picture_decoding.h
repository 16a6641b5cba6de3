#pragma once
// A picture file decoded to upright 8-bit RGB: JPEG with libjpeg-turbo (progressive and
// arithmetic-coded too; CMYK as browsers show it), PNG with libpng (16-bit and alpha pictures too, alpha over white),
// the other formats through libavcodec.
#include <optional>

#include "photos/byte_source.h"
#include "photos/photo_movie.h"
#include "photos/picture_inspection.h"
#include "photos/rgb_picture.h"

namespace photos {

// `covering`, an upright size the picture is to be made into, lets a JPEG be decoded at the
// smallest of libjpeg-turbo's reduced scales that still covers it; other formats decode whole.
base::result<rgb_picture> decode_picture(const byte_source& source, const picture_facts& facts,
                                         std::optional<picture_size> covering = std::nullopt);

}  // namespace photos
