/*
 * Runs synthetic pictures through the scaler and compares the result with values worked out by
 * hand. filled paints a picture from a function of position and channel, and largest_difference
 * measures the result against another such function. The tolerances leave room for rounding and
 * for the filter's ripple.
 */
#include "photos/picture_scaling.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The function is a plain pointer, so the lambdas passed in must not capture anything.
photos::rgb_picture filled(std::uint32_t width, std::uint32_t height, std::uint8_t (*value)(std::uint32_t x, std::uint32_t y, int channel)) {
    photos::rgb_picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3), {}};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) picture.pixels[(std::size_t(y) * width + x) * 3 + c] = value(x, y, c);
    return picture;
}

// Gives the worst single channel value, so one bad pixel is not hidden by many good ones; 0 means
// an exact match.
int largest_difference(const photos::rgb_picture& picture, std::uint8_t (*expected)(std::uint32_t x, std::uint32_t y, int channel)) {
    int largest = 0;
    for (std::uint32_t y = 0; y < picture.height; ++y)
        for (std::uint32_t x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(int(picture.pixels[(std::size_t(y) * picture.width + x) * 3 + c]) -
                                                     int(expected(x, y, c))));
    return largest;
}

// The colour is 200, 125, 50, different in each channel so that a mix-up of channels shows. The
// sizes cover halving, a single pixel, enlarging by an uneven factor, and widening while the
// height shrinks.
TEST(picture_scaling, keeps_a_flat_colour_at_every_size) {
    const auto colour = [](std::uint32_t, std::uint32_t, int c) -> std::uint8_t { return std::uint8_t(200 - 75 * c); };
    for (auto [width, height] : {std::pair{20u, 12u}, {1u, 1u}, {97u, 61u}, {400u, 3u}}) {
        auto out = photos::scaled(filled(40, 24, colour), width, height);
        ASSERT_TRUE(out) << width << "x" << height;
        EXPECT_EQ(out->width, width);
        EXPECT_EQ(out->height, height);
        EXPECT_LE(largest_difference(*out, colour), 1) << width << "x" << height;
    }
}

// Black and white pixels halved give the grey of half the light (sRGB 188), not the grey of
// half the code values (128), which would darken every fine pattern of a photo. (The filter
// leaves a trace of the pattern in each pixel, a few values either way.)
TEST(picture_scaling, averages_fine_detail_in_linear_light) {
    // Each 2x2 block holds two white and two black pixels, so every halved pixel should get half
    // the light.
    const auto checks = [](std::uint32_t x, std::uint32_t y, int) -> std::uint8_t { return (x + y) % 2 ? 255 : 0; };
    auto out = photos::scaled(filled(64, 64, checks), 32, 32);
    ASSERT_TRUE(out);
    EXPECT_LE(largest_difference(*out, [](std::uint32_t, std::uint32_t, int) -> std::uint8_t { return 188; }), 6);
    double sum = 0;
    for (std::uint8_t value : out->pixels) sum += value;
    // The ripple goes both ways and largely cancels in the mean, which allows a tighter bound than
    // the 6 for single pixels.
    EXPECT_NEAR(sum / double(out->pixels.size()), 188, 1.5);
}

TEST(picture_scaling, keeps_a_smooth_ramp_a_ramp) {
    // The largest value is 119 * 2 + 2 = 240, so the ramp does not wrap in a byte.
    const auto ramp = [](std::uint32_t x, std::uint32_t, int c) -> std::uint8_t { return std::uint8_t(x * 2 + c); };
    auto out = photos::scaled(filled(120, 8, ramp), 60, 4);
    ASSERT_TRUE(out);
    // Each output pixel covers two input columns: x * 2 and x * 2 + 1, values 4x + 1 on average.
    const auto halved = [](std::uint32_t x, std::uint32_t, int c) -> std::uint8_t { return std::uint8_t(x * 4 + 1 + c); };
    // For x = 10, columns 20 and 21 hold 40 and 42 in the first channel, and 41 is expected.
    EXPECT_LE(largest_difference(*out, halved), 2);
}

TEST(picture_scaling, refuses_empty_sizes_and_missing_pixels) {
    const auto black = [](std::uint32_t, std::uint32_t, int) -> std::uint8_t { return 0; };
    photos::rgb_picture picture = filled(8, 8, black);
    auto empty = photos::scaled(picture, 0, 4);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.failure().reason, "cannot scale 8x8 to 0x4: a side is empty");
    // 20000 is over the side limit of 16384.
    EXPECT_FALSE(photos::scaled(picture, 4, 20000));
    // Leaves 191 of the 192 bytes that 8x8 needs.
    picture.pixels.pop_back();
    EXPECT_FALSE(photos::scaled(picture, 4, 4));
}

}  // namespace
