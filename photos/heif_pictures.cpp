#include "photos/heif_pictures.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

#include "budgets/budgets.h"
#include "photos/picture_limits.h"

namespace photos {

namespace {

struct heif_release {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(heif_image* i) const { heif_image_release(i); }
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

}  // namespace

base::result<rgb_picture> decode_heif(const std::vector<std::uint8_t>& bytes, const std::string& path) {
    const auto failed = [&](const std::string& what, const heif_error& error) {
        return base::error{base::error::kind::invalid_data, "HEIF: " + what + ": " + error.message, 0, path};
    };
    std::unique_ptr<heif_context, heif_release> context(heif_context_alloc());
    if (!context) return base::error{base::error::kind::no_memory, "HEIF: libheif cannot start", 0, path};
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr);
    if (error.code != heif_error_Ok) return failed("cannot be read", error);
    heif_image_handle* primary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primary);
    if (error.code != heif_error_Ok) return failed("no primary image", error);
    std::unique_ptr<heif_image_handle, heif_release> handle(primary);
    // The size once turned, as libheif hands it over.
    const int width = heif_image_handle_get_width(handle.get()), height = heif_image_handle_get_height(handle.get());
    const std::uint64_t pixels = std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0));
    if (width <= 0 || height <= 0 || std::uint32_t(width) > max_picture_side || std::uint32_t(height) > max_picture_side)
        return base::error{base::error::kind::unsupported,
                           "HEIF: " + std::to_string(width) + "x" + std::to_string(height) +
                                   " is beyond the limit of " + std::to_string(max_picture_side) + " pixels a side",
                           0, path};
    if (pixels > budgets::limit(budgets::picture_pixels))
        return base::error{base::error::kind::no_memory,
                           std::to_string(width) + "x" + std::to_string(height) + ": " +
                                   budgets::over(budgets::picture_pixels, pixels),
                           0, path};
    std::unique_ptr<heif_decoding_options, heif_release> options(heif_decoding_options_alloc());
    heif_image* decoded = nullptr;
    error = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options.get());
    if (error.code != heif_error_Ok) return failed("does not decode", error);
    std::unique_ptr<heif_image, heif_release> image(decoded);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || heif_image_get_width(image.get(), heif_channel_interleaved) != width ||
        heif_image_get_height(image.get(), heif_channel_interleaved) != height || stride < width * 3)
        return base::error{base::error::kind::invalid_data, "HEIF: the decoded picture is not the size announced", 0, path};
    rgb_picture out;
    out.width = std::uint32_t(width);
    out.height = std::uint32_t(height);
    out.pixels.resize(std::size_t(pixels) * 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(&out.pixels[std::size_t(y) * width * 3], plane + std::size_t(y) * std::size_t(stride), std::size_t(width) * 3);
    return out;
}

}  // namespace photos
