#include "host/render/srgb.h"

#include <array>
#include <cmath>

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

namespace {

constexpr std::size_t block = 64;

// The table's steps for a block of values. NaN fails both comparisons and lands on step 0, as
// in linear_to_srgb8; restrict tells the compiler that the two never overlap.
void steps_of(const float* __restrict linear, std::int32_t* __restrict steps) {
    constexpr float top = float(srgb_detail::encode_steps - 1);
    for (std::size_t k = 0; k < block; ++k) {
        float scaled = linear[k] * top + 0.5f;
        scaled = scaled > 0.0f ? scaled : 0.0f;
        scaled = scaled < top ? scaled : top;
        steps[k] = std::int32_t(scaled);
    }
}

}  // namespace

void linear_to_srgb8(const float* linear, std::uint8_t* out, std::size_t count) {
    // The arithmetic vectorises in blocks of a fixed length (GCC at -O2 takes no loop that
    // needs a scalar remainder); the lookups after it have no vector form before AVX2.
    const std::uint8_t* table = srgb_detail::encode_table;
    std::int32_t steps[block];
    std::size_t i = 0;
    for (; i + block <= count; i += block) {
        steps_of(linear + i, steps);
        for (std::size_t k = 0; k < block; ++k) out[i + k] = table[steps[k]];
    }
    for (; i < count; ++i) out[i] = linear_to_srgb8(linear[i]);
}

}  // namespace host
