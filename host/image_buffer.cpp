#include "host/image_buffer.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {
std::uint8_t to_byte(float value) {
    return std::uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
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
