#include "host/image_buffer.h"


namespace host {

namespace {
// Rounds half up; a value that is not a number comes out as 0.
std::uint8_t to_byte(float value) {
    float scaled = value * 255.0f + 0.5f;
    return scaled >= 255.0f ? 255 : scaled >= 0.0f ? std::uint8_t(scaled) : 0;
}
}  // namespace

std::vector<std::uint8_t> to_rgb8(const image_buffer& image) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(image.pixels.size() * 3);
    for (const host_pixel& p : image.pixels) {
        bytes.push_back(to_byte(p.r));
        bytes.push_back(to_byte(p.g));
        bytes.push_back(to_byte(p.b));
    }
    return bytes;
}

}  // namespace host
