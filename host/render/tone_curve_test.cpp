/*
 * Checks the tone curve by its shape and its 8-bit table against the formula it is built from. The
 * first test calls tone_curve directly, below and above the knee; the second sends a dense sweep
 * and three special values through linear_to_display8 in one call.
 */
#include "host/render/tone_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "host/render/srgb.h"

namespace host {
namespace {

TEST(tone_curve, keeps_what_lies_below_the_knee_and_rolls_highlights_off_smoothly) {
    for (float x : {0.0f, 0.01f, 0.2f, 0.5f, tone_knee}) EXPECT_EQ(tone_curve(x), x);
    // Above the knee: rising, below 1, with no kink (the slope just above the knee is 1).
    float previous = tone_curve(tone_knee);
    for (float x = tone_knee + 0.05f; x < 3; x += 0.05f) {
        const float y = tone_curve(x);
        EXPECT_GT(y, previous);
        EXPECT_LT(y, 1);
        previous = y;
    }
    // The curve already bends within this step: the quotient is about 1 - 0.001 / (2 · 0.4) =
    // 0.99875, which the tolerance of 0.002 has to allow.
    EXPECT_NEAR((tone_curve(tone_knee + 1e-3f) - tone_knee) / 1e-3f, 1, 2e-3);
    // Where plain clipping loses the difference, the curve keeps it.
    EXPECT_LT(linear_to_srgb(tone_curve(1.2f)), linear_to_srgb(tone_curve(1.6f)) - 0.02f);
}

TEST(tone_curve, its_table_is_within_one_step_of_the_exact_curve) {
    std::vector<float> values;
    // The sweep runs to 5, past the table's end at 4, so the clamp to its last step is tested as
    // well.
    for (int i = 0; i <= 20000; ++i) values.push_back(float(i) / 20000 * 5);
    values.push_back(-1);
    values.push_back(std::numeric_limits<float>::quiet_NaN());
    values.push_back(std::numeric_limits<float>::infinity());
    std::vector<std::uint8_t> out(values.size());
    linear_to_display8(values.data(), out.data(), values.size());
    // Stops before the three special values, which were pushed last and are checked by position
    // below.
    for (std::size_t i = 0; i + 3 < values.size(); ++i) {
        const float exact = linear_to_srgb(tone_curve(values[i])) * 255;
        EXPECT_LE(std::abs(float(out[i]) - exact), 1.0f) << values[i];
    }
    EXPECT_EQ(out[values.size() - 3], 0);
    EXPECT_EQ(out[values.size() - 2], 0);
    EXPECT_EQ(out[values.size() - 1], 255);
}

}  // namespace
}  // namespace host
