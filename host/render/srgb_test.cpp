/*
 * Checks the table-driven sRGB conversions against the exact curve in double precision: encoding
 * over a sweep of 0 to 1, all 256 bytes decoded and encoded back, and the array form against the
 * single-value one.
 */
#include "host/render/srgb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace host {
namespace {

// The curve as IEC 61966-2-1 writes it, in double precision.
double encode(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

TEST(srgb, encoding_is_within_one_step_of_the_exact_curve_everywhere) {
    int exact = 0, total = 0;
    for (int i = 0; i <= 100000; ++i) {
        double linear = i / 100000.0;
        int expected = int(std::lround(encode(linear) * 255));
        int got = linear_to_srgb8(float(linear));
        ASSERT_LE(std::abs(got - expected), 1) << linear;
        exact += got == expected;
        ++total;
    }
    // One step off is tolerated but must stay rare: more than 99% of the 100001 samples have to
    // match exactly.
    EXPECT_GT(double(exact) / total, 0.99);
}

TEST(srgb, every_byte_decodes_and_encodes_back_to_itself) {
    for (int b = 0; b < 256; ++b) {
        float linear = srgb8_to_linear(std::uint8_t(b));
        // The factors 0 and 1 pick the curve's branch: byte 10 is 0.0392, under the knee at
        // 0.04045, and byte 11 is 0.0431, over it.
        EXPECT_NEAR(linear, std::pow((b / 255.0 + 0.055) / 1.055, 2.4) * (b > 10) + b / 255.0 / 12.92 * (b <= 10), 1e-6);
        EXPECT_EQ(linear_to_srgb8(linear), b);
    }
}

TEST(srgb, the_loop_gives_what_the_single_value_does_and_clamps) {
    std::vector<float> values{-1.0f, 0.0f, 1e-4f, 0.01f, 0.2140f, 0.5f, 0.999f, 1.0f, 7.0f, std::nanf(""), INFINITY, -INFINITY};
    std::vector<std::uint8_t> out(values.size());
    linear_to_srgb8(values.data(), out.data(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(out[i], linear_to_srgb8(values[i])) << values[i];
    EXPECT_EQ(out[0], 0);
    // Index 9 is the NaN; 10 and 11 are the infinities.
    EXPECT_EQ(out[9], 0);
    EXPECT_EQ(out[8], 255);
    EXPECT_EQ(out[10], 255);
    EXPECT_EQ(out[11], 0);
}

}  // namespace
}  // namespace host
