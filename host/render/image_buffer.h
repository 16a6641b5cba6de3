#pragma once
// A rendered image: rows top to bottom, pixels left to right, colour in linear light 0..1.
#include <cstdint>
#include <vector>

#include "boundary/host_services.h"

namespace host {

struct image_buffer {
    std::int32_t width = 0, height = 0;
    std::vector<host_pixel> pixels;

    image_buffer() = default;
    image_buffer(std::int32_t w, std::int32_t h, host_pixel fill = {0, 0, 0})
        : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}
    bool contains(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    host_pixel& at(std::int32_t x, std::int32_t y) { return pixels[std::size_t(y) * width + x]; }
    const host_pixel& at(std::int32_t x, std::int32_t y) const { return pixels[std::size_t(y) * width + x]; }
};

// 8-bit sRGB after the tone curve (host/render/tone_curve.h), three bytes a pixel, rows top to
// bottom: what encoders and files take.
std::vector<std::uint8_t> to_rgb8(const image_buffer& image);
// The same for count pixels into out, which holds 3 × count bytes.
void to_rgb8(const host_pixel* pixels, std::size_t count, std::uint8_t* out);

}  // namespace host
