/*
 * Decodes a picture through the decoding library and hands it on as an rgb_picture. The library is
 * asked for on each call, and its failures, like a picture over the limits, become errors that
 * name the file.
 */
#include "photos/other_formats.h"

#include "budgets/budgets.h"
#include "decoding/decoding_loader.h"
#include "photos/picture_limits.h"

namespace photos {

namespace {

base::result<const decoding::library*> loaded(const std::string& path) {
    std::string failure;
    const decoding::library* library = decoding::load_library(failure);
    if (!library) return base::error{base::error::kind::unsupported, failure, 0, path};
    return library;
}

// Takes over the pixels without copying them. The profile is not set, so a picture from here
// carries none.
rgb_picture from_decoded(decoding::picture&& decoded) {
    rgb_picture picture;
    picture.width = std::uint32_t(decoded.width);
    picture.height = std::uint32_t(decoded.height);
    picture.pixels = std::move(decoded.pixels);
    return picture;
}

}  // namespace

base::result<rgb_picture> decode_other_format(const std::vector<std::uint8_t>& bytes, const std::string& path) {
    auto library = loaded(path);
    if (!library) return library.failure();
    decoding::picture decoded;
    std::string failure;
    if (!(*library)->decode_still(bytes.data(), bytes.size(), budgets::limit(budgets::picture_pixels), false, decoded,
                                  failure))
        return base::error{base::error::kind::invalid_data, failure, 0, path};
    // The decoder was given a limit on the number of pixels, not on the sides: a very long picture
    // one pixel high can pass the first and still be refused here.
    if (std::uint32_t(decoded.width) > max_picture_side || std::uint32_t(decoded.height) > max_picture_side)
        return base::error{base::error::kind::no_memory,
                                std::to_string(decoded.width) + "x" + std::to_string(decoded.height) +
                                    " is beyond the limit of " + std::to_string(max_picture_side) + " pixels a side",
                                0, path};
    return from_decoded(std::move(decoded));
}

}  // namespace photos
