#pragma once
// The picture work that needs libavcodec and libswscale: decoding the formats that neither
// libjpeg-turbo nor libpng read (WebP, TIFF, BMP, ...), and scaling. Both go through the decoding
// library, loaded at first need, so that a run that only passes JPEG and PNG files on maps none
// of libavcodec.
#include <cstdint>
#include <string>
#include <vector>

#include "photos/rgb_picture.h"
#include "quicktime/error.h"

namespace photos {

// The first picture of the file's bytes, within the picture limits.
quicktime::result<rgb_picture> decode_other_format(const std::vector<std::uint8_t>& bytes, const std::string& path);

// The picture scaled to width x height with a Lanczos filter.
quicktime::result<rgb_picture> scaled_lanczos(const rgb_picture& picture, std::uint32_t width, std::uint32_t height);

}  // namespace photos
