#include "host/render/image_buffer.h"

#include "host/render/tone_curve.h"

namespace host {

static_assert(sizeof(host_pixel) == 3 * sizeof(float), "pixels are three packed floats");

void to_rgb8(const host_pixel* pixels, std::size_t count, std::uint8_t* out) {
    // The pixels as one run of channels, through the tone curve.
    linear_to_display8(reinterpret_cast<const float*>(pixels), out, count * 3);
}

std::vector<std::uint8_t> to_rgb8(const image_buffer& image) {
    std::vector<std::uint8_t> bytes(image.pixels.size() * 3);
    to_rgb8(image.pixels.data(), image.pixels.size(), bytes.data());
    return bytes;
}

}  // namespace host
