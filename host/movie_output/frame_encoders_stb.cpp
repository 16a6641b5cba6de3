// The frame encoders where libjpeg-turbo and libpng are not built (the Windows host):
// stb_image_write, compiled here.
#include "host/movie_output/frame_encoding.h"

#include <algorithm>

#include "host/host_error.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace host {

namespace {

// stb hands over its output in pieces; each is copied to the end of the vector passed as context,
// so the pieces join up in call order.
void append(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* first = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), first, first + size);
}

}  // namespace

std::vector<std::uint8_t> encode_jpeg(const std::uint8_t* rgb, int width, int height, int quality) {
    std::vector<std::uint8_t> bytes;
    // The clamp turns a quality of 0 into 1, where stb would take a bare 0 as its default.
    if (!stbi_write_jpg_to_func(append, &bytes, width, height, 3, rgb, std::clamp(quality, 1, 100)))
        throw host_error("JPEG encoding failed");
    return bytes;
}

std::vector<std::uint8_t> encode_png(const std::uint8_t* rgb, int width, int height) {
    std::vector<std::uint8_t> bytes;
    // The stride is in bytes, with no padding between rows: 8 pixels make 24.
    if (!stbi_write_png_to_func(append, &bytes, width, height, 3, rgb, width * 3)) throw host_error("PNG encoding failed");
    return bytes;
}

}  // namespace host
