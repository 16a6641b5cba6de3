// libheif behind decoding/heif_library.h.
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "decoding/heif_library.h"

namespace decoding {

namespace {

struct heif_release {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(heif_image* i) const { heif_image_release(i); }
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

heif_outcome unreadable(std::string& failure, const std::string& what, const heif_error& error) {
    failure = what + ": " + error.message;
    return heif_outcome::unreadable;
}

heif_outcome decode(const std::uint8_t* data, std::size_t size, std::uint32_t max_side, std::uint64_t max_pixels,
                    picture& out, int& width, int& height, std::string& failure) {
    std::unique_ptr<heif_context, heif_release> context(heif_context_alloc());
    if (!context) {
        failure = "libheif cannot start";
        return heif_outcome::unreadable;
    }
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr);
    if (error.code != heif_error_Ok) return unreadable(failure, "cannot be read", error);
    heif_image_handle* primary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primary);
    if (error.code != heif_error_Ok) return unreadable(failure, "no primary image", error);
    std::unique_ptr<heif_image_handle, heif_release> handle(primary);
    // The size once turned, as libheif hands it over.
    width = heif_image_handle_get_width(handle.get());
    height = heif_image_handle_get_height(handle.get());
    const std::uint64_t pixels = std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0));
    if (width <= 0 || height <= 0 || std::uint32_t(width) > max_side || std::uint32_t(height) > max_side ||
        pixels > max_pixels)
        return heif_outcome::too_large;
    std::unique_ptr<heif_decoding_options, heif_release> options(heif_decoding_options_alloc());
    heif_image* decoded = nullptr;
    error = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options.get());
    if (error.code != heif_error_Ok) return unreadable(failure, "does not decode", error);
    std::unique_ptr<heif_image, heif_release> image(decoded);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || heif_image_get_width(image.get(), heif_channel_interleaved) != width ||
        heif_image_get_height(image.get(), heif_channel_interleaved) != height || stride < width * 3) {
        failure = "the decoded picture is not the size announced";
        return heif_outcome::unreadable;
    }
    out.width = width;
    out.height = height;
    out.channels = 3;
    out.pixels.resize(std::size_t(pixels) * 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(&out.pixels[std::size_t(y) * width * 3], plane + std::size_t(y) * std::size_t(stride),
                    std::size_t(width) * 3);
    return heif_outcome::decoded;
}

const heif_library the_library = {heif_library_version, decode};

}  // namespace

}  // namespace decoding

// Typed as the loader calls it, which cannot know the type it serves.
extern "C" __attribute__((visibility("default"))) const void* gyrolume_heif_library() {
    return &decoding::the_library;
}
