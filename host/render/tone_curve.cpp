#include "host/render/tone_curve.h"

#include <array>
#include <cmath>

#include "host/render/srgb.h"
#include "host/render/table_encoding.h"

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

}  // namespace

void linear_to_display8(const float* linear, std::uint8_t* out, std::size_t count) {
    constexpr float scale = float(steps - 1) / top_light;
    encode_through_table(linear, out, count, display_table().data(), steps, scale);
}

}  // namespace host
