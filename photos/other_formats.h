#pragma once
// The formats that neither libjpeg-turbo nor libpng read (WebP, TIFF, BMP, ...), decoded through
// the decoding library, loaded at first need, so that a run that only takes JPEG and PNG files
// maps none of libavcodec.
#include <cstdint>
#include <string>
#include <vector>

#include "photos/rgb_picture.h"
#include "base/error.h"

namespace photos {

// The first picture of the file's bytes, within the picture limits.
base::result<rgb_picture> decode_other_format(const std::vector<std::uint8_t>& bytes, const std::string& path);

}  // namespace photos
