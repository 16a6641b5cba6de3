#include "host/render/srgb.h"

#include <array>
#include <cmath>

#include "host/render/table_encoding.h"

namespace host {

float srgb_to_linear(float encoded) {
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float linear) {
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
}

namespace {

const std::array<float, 256>& decode_table() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = srgb_to_linear(i / 255.0f);
        return t;
    }();
    return table;
}

// Each step holds the encoding of its own centre; a step spans at most a fifth of an output
// step (the curve is steepest at 0, 12.92 × 255 per unit), so rounding errs by one at most.
const std::array<std::uint8_t, srgb_detail::encode_steps>& encode_table() {
    static const std::array<std::uint8_t, srgb_detail::encode_steps> table = [] {
        std::array<std::uint8_t, srgb_detail::encode_steps> t{};
        for (int i = 0; i < srgb_detail::encode_steps; ++i) {
            float centre = float(i) / float(srgb_detail::encode_steps - 1);
            t[i] = std::uint8_t(std::lround(std::fmin(1.0f, linear_to_srgb(centre)) * 255.0f));
        }
        return t;
    }();
    return table;
}

}  // namespace

namespace srgb_detail {
const std::uint8_t* const encode_table = host::encode_table().data();
}

float srgb8_to_linear(std::uint8_t encoded) { return decode_table()[encoded]; }

void linear_to_srgb8(const float* linear, std::uint8_t* out, std::size_t count) {
    constexpr float top = float(srgb_detail::encode_steps - 1);
    encode_through_table(linear, out, count, srgb_detail::encode_table, srgb_detail::encode_steps, top);
}

}  // namespace host
