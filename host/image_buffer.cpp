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
    // Sized once and written by index: push_back would check the capacity at every byte.
    std::vector<std::uint8_t> bytes(image.pixels.size() * 3);
    std::uint8_t* out = bytes.data();
    for (const host_pixel& p : image.pixels) {
        out[0] = to_byte(p.r);
        out[1] = to_byte(p.g);
        out[2] = to_byte(p.b);
        out += 3;
    }
    return bytes;
}

}  // namespace host
