#include "host/image_buffer.h"

namespace host {

namespace {
// Rounds half up; a value that is not a number fails both comparisons and comes out as 0.
// Written as two selects and a truncation, which compile to min, max and convert instructions.
std::uint8_t to_byte(float value) {
    float scaled = value * 255.0f + 0.5f;
    scaled = scaled > 0.0f ? scaled : 0.0f;
    scaled = scaled < 255.0f ? scaled : 255.0f;
    return std::uint8_t(std::int32_t(scaled));
}

// Blocks of a fixed length vectorise even where the compiler takes no loop that needs a
// scalar remainder (GCC at -O2); the remainder is the short loop after them. Bytes may alias
// floats as far as the language goes: restrict says these never overlap.
void bytes_from_channels(const float* __restrict channels, std::size_t count, std::uint8_t* __restrict bytes) {
    constexpr std::size_t block = 64;
    std::size_t i = 0;
    for (; i + block <= count; i += block)
        for (std::size_t k = 0; k < block; ++k) bytes[i + k] = to_byte(channels[i + k]);
    for (; i < count; ++i) bytes[i] = to_byte(channels[i]);
}

static_assert(sizeof(host_pixel) == 3 * sizeof(float), "pixels are three packed floats");
}  // namespace

void to_rgb8(const host_pixel* pixels, std::size_t count, std::uint8_t* out) {
    bytes_from_channels(reinterpret_cast<const float*>(pixels), count * 3, out);
}

std::vector<std::uint8_t> to_rgb8(const image_buffer& image) {
    std::vector<std::uint8_t> bytes(image.pixels.size() * 3);
    to_rgb8(image.pixels.data(), image.pixels.size(), bytes.data());
    return bytes;
}

}  // namespace host
