/*
 * Resamples packed 8-bit RGB through stb_image_resize, whose implementation is compiled into this
 * file with static linkage. The sizes and the pixel count are checked first, because the library
 * is handed bare pointers and int sizes.
 */
#include "photos/picture_scaling.h"

#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

#include "photos/picture_limits.h"

namespace photos {

base::result<rgb_picture> scaled(const rgb_picture& picture, std::uint32_t width, std::uint32_t height) {
    // The path is left empty: a picture in memory does not know its file.
    const auto refused = [&](const std::string& why) {
        return base::error{base::error::kind::unsupported,
                                "cannot scale " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                                    " to " + std::to_string(width) + "x" + std::to_string(height) + ": " + why,
                                0, ""};
    };
    if (picture.width == 0 || picture.height == 0 || width == 0 || height == 0) return refused("a side is empty");
    // The limit also keeps the int casts below in range: the longest row is 16384 * 3 = 49152
    // bytes.
    if (width > max_picture_side || height > max_picture_side || picture.width > max_picture_side ||
        picture.height > max_picture_side)
        return refused("a side is beyond the limit of " + std::to_string(max_picture_side) + " pixels");
    // The resizer reads as far as the sides say, not as far as the vector goes; 8x8 must have
    // exactly 192 bytes.
    if (picture.pixels.size() != std::size_t(picture.width) * picture.height * 3) return refused("its pixels are missing");
    rgb_picture out;
    out.width = width;
    out.height = height;
    out.profile = picture.profile;
    out.pixels.resize(std::size_t(width) * height * 3);
    // Rows are packed, so each stride is width * 3.
    if (!stbir_resize_uint8_generic(picture.pixels.data(), int(picture.width), int(picture.height), int(picture.width * 3),
                                    out.pixels.data(), int(width), int(height), int(width * 3), 3, STBIR_ALPHA_CHANNEL_NONE,
                                    0, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_SRGB, nullptr))
        return refused("out of memory");
    return out;
}

}  // namespace photos
