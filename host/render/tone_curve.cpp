#include "host/render/tone_curve.h"

#include <array>
#include <cmath>

#include "host/render/srgb.h"

namespace host {

float tone_curve(float linear) {
    if (!(linear > tone_knee)) return linear;
    const float room = 1 - tone_knee;
    return tone_knee + room * (1 - std::exp(-(linear - tone_knee) / room));
}

namespace {

// Steps over linear light 0 to 4 (the curve gives 255 from about 3 up); a step spans 1/16384,
// a fifth of an output step where the sRGB curve is steepest, so rounding errs by one at most.
constexpr int steps = 65536;
constexpr float top_light = 4;

const std::array<std::uint8_t, steps>& display_table() {
    static const std::array<std::uint8_t, steps> table = [] {
        std::array<std::uint8_t, steps> t{};
        for (int i = 0; i < steps; ++i) {
            float centre = float(i) / float(steps - 1) * top_light;
            t[i] = std::uint8_t(std::lround(std::fmin(1.0f, linear_to_srgb(tone_curve(centre))) * 255.0f));
        }
        return t;
    }();
    return table;
}

constexpr std::size_t block = 64;

// The table's steps for a block of values. NaN fails both comparisons and lands on step 0;
// restrict tells the compiler that the two never overlap, so that the loop vectorises.
void steps_of(const float* __restrict linear, std::int32_t* __restrict out) {
    constexpr float top = float(steps - 1);
    constexpr float scale = top / top_light;
    for (std::size_t k = 0; k < block; ++k) {
        float scaled = linear[k] * scale + 0.5f;
        scaled = scaled > 0.0f ? scaled : 0.0f;
        scaled = scaled < top ? scaled : top;
        out[k] = std::int32_t(scaled);
    }
}

}  // namespace

void linear_to_display8(const float* linear, std::uint8_t* out, std::size_t count) {
    const std::uint8_t* table = display_table().data();
    std::int32_t index[block];
    std::size_t i = 0;
    for (; i + block <= count; i += block) {
        steps_of(linear + i, index);
        for (std::size_t k = 0; k < block; ++k) out[i + k] = table[index[k]];
    }
    float rest[block] = {};
    for (std::size_t k = 0; i + k < count; ++k) rest[k] = linear[i + k];
    steps_of(rest, index);
    for (std::size_t k = 0; i + k < count; ++k) out[i + k] = table[index[k]];
}

}  // namespace host
