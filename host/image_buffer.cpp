#include "host/image_buffer.h"

#include "host/srgb.h"

namespace host {

std::vector<std::uint8_t> to_rgb8(const image_buffer& image) {
    // Sized once and written by index: push_back would check the capacity at every byte.
    std::vector<std::uint8_t> bytes(image.pixels.size() * 3);
    std::uint8_t* out = bytes.data();
    for (const host_pixel& p : image.pixels) {
        out[0] = linear_to_srgb8(p.r);
        out[1] = linear_to_srgb8(p.g);
        out[2] = linear_to_srgb8(p.b);
        out += 3;
    }
    return bytes;
}

}  // namespace host
