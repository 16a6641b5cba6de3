#pragma once
// The picture work that needs libavcodec and libswscale, kept behind these two calls: decoding
// the formats that neither libjpeg-turbo nor libpng read, and scaling.
#include <cstdint>
#include <vector>

#include "photos/byte_source.h"
#include "photos/picture_inspection.h"
#include "photos/rgb_picture.h"

namespace photos {

// Decodes a WebP, TIFF or BMP file's first picture; its pixels within the picture limits.
quicktime::result<rgb_picture> decode_with_libav(const std::vector<std::uint8_t>& bytes, picture_format format,
                                                 const std::string& path);

// The picture scaled to width x height with a Lanczos filter.
quicktime::result<rgb_picture> scaled_lanczos(const rgb_picture& picture, std::uint32_t width, std::uint32_t height);

}  // namespace photos
