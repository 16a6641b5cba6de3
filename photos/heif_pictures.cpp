/*
 * Decodes a HEIF file through a library loaded at run time and turns its outcome into a picture or
 * an error that carries the file's path. The loader, the decoder and the limits each fail in their
 * own way, and the error kind keeps these apart: unsupported, invalid data or no memory.
 */
#include "photos/heif_pictures.h"

#include "budgets/budgets.h"
#include "decoding/heif_loader.h"
#include "photos/picture_limits.h"

namespace photos {

base::result<rgb_picture> decode_heif(const std::vector<std::uint8_t>& bytes, const std::string& path) {
    std::string failure;
    const decoding::heif_library* library = decoding::load_heif_library(failure);
    if (!library) return base::error{base::error::kind::unsupported, failure, 0, path};
    decoding::picture decoded;
    std::string profile;
    int width = 0, height = 0;
    const std::uint64_t budget = budgets::limit(budgets::picture_pixels);
    switch (library->decode(bytes.data(), bytes.size(), max_picture_side, budget, decoded, profile, width, height,
                            failure)) {
        case decoding::heif_outcome::decoded: break;
        case decoding::heif_outcome::unreadable:
            return base::error{base::error::kind::invalid_data, "HEIF: " + failure, 0, path};
        // One outcome covers two limits, so the size reported back decides which one to name: the
        // side limit first, then the pixel budget.
        case decoding::heif_outcome::too_large: {
            const std::string size = std::to_string(width) + "x" + std::to_string(height);
            // The signs are tested before the casts, since a negative side would turn into a huge
            // unsigned one.
            if (width <= 0 || height <= 0 || std::uint32_t(width) > max_picture_side ||
                std::uint32_t(height) > max_picture_side)
                return base::error{base::error::kind::unsupported,
                                   "HEIF: " + size + " is beyond the limit of " + std::to_string(max_picture_side) +
                                           " pixels a side",
                                   0, path};
            // Widened before multiplying, as the product of two sides may not fit in an int.
            return base::error{base::error::kind::no_memory,
                               size + ": " + budgets::over(budgets::picture_pixels, std::uint64_t(width) * std::uint64_t(height)),
                               0, path};
        }
    }
    rgb_picture out;
    out.width = std::uint32_t(decoded.width);
    out.height = std::uint32_t(decoded.height);
    out.pixels = std::move(decoded.pixels);
    out.profile = std::move(profile);
    return out;
}

}  // namespace photos
