#pragma once
// A picture file decoded to upright 8-bit RGB: JPEG with libjpeg-turbo (progressive and
// arithmetic-coded too; CMYK as browsers show it), PNG with libpng (16-bit and alpha pictures too, alpha over white),
// the other formats through libavcodec.
#include "photos/byte_source.h"
#include "photos/picture_inspection.h"
#include "photos/rgb_picture.h"

namespace photos {

base::result<rgb_picture> decode_picture(const byte_source& source, const picture_facts& facts);

}  // namespace photos
