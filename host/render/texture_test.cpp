#include "host/render/texture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/render/srgb.h"

namespace host {
namespace {

// Four texels in a row, greys 0, 85, 170, 255 from left to right, one texel high.
texture ramp() {
    std::vector<std::uint8_t> rgba;
    // The three colour channels are equal, so a test may look at red alone.
    for (std::uint8_t g : {0, 85, 170, 255}) rgba.insert(rgba.end(), {g, g, g, 255});
    return make_texture(4, 1, rgba.data());
}

struct wrap_case {
    std::string name;
    texture_wrap wrap;
    float u;
    std::uint8_t expected;  // the texel whose centre u lands on
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name for the parameter
// instead of its raw bytes.
void PrintTo(const wrap_case& c, std::ostream* out) { *out << c.name; }
class texture_wrapping : public ::testing::TestWithParam<wrap_case> {};

TEST_P(texture_wrapping, finds_the_texel_outside_zero_to_one) {
    // The negative level keeps to level 0, and v = 0.5 is the centre of the only row, so the read
    // returns one texel unblended.
    texture t = ramp();
    // Texel i's centre is at u = (i + 0.5) / 4.
    rgba got = sample_trilinear(t, {GetParam().u, 0.5f}, -1, GetParam().wrap, texture_wrap::clamp);
    EXPECT_NEAR(got.r, srgb8_to_linear(GetParam().expected), 1e-4) << GetParam().u;
}

// The texel index before wrapping is 4u - 0.5. For u = 1.125 it is 4, which repeats to texel 0
// (grey 0) but mirrors to texel 3 (grey 255); for u = 2.375 it is 9, which mirrors through 9 mod 8
// = 1 to grey 85.
INSTANTIATE_TEST_SUITE_P(
    modes, texture_wrapping,
    ::testing::Values(wrap_case{"repeat_past_one", texture_wrap::repeat, 1.125f, 0},
                      wrap_case{"repeat_below_zero", texture_wrap::repeat, -0.125f, 255},
                      wrap_case{"clamp_past_one", texture_wrap::clamp, 1.625f, 255},
                      wrap_case{"clamp_below_zero", texture_wrap::clamp, -3.0f, 0},
                      wrap_case{"mirror_past_one", texture_wrap::mirrored_repeat, 1.125f, 255},
                      wrap_case{"mirror_below_zero", texture_wrap::mirrored_repeat, -0.375f, 85},
                      wrap_case{"mirror_past_two", texture_wrap::mirrored_repeat, 2.375f, 85}),
    [](const auto& info) { return info.param.name; });

// The last check reads the centre of the black top left texel: 0 at level 0 and 0.5 at level 1, so
// half way between them 0.25 is due.
TEST(texture, each_mipmap_is_the_mean_of_the_one_before_in_linear_light) {
    // A 4 × 4 checker of black and white: every smaller level is the linear mean, 0.5, not
    // sRGB 128 (linear 0.216), which averaging the encoded bytes would give.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t g = (x + y) % 2 ? 255 : 0;
            rgba.insert(rgba.end(), {g, g, g, 255});
        }
    texture t = make_texture(4, 4, rgba.data());
    ASSERT_EQ(t.levels.size(), 3u);
    EXPECT_EQ(t.levels[1].width, 2);
    EXPECT_EQ(t.levels[2].width, 1);
    // Level 5 is past the last one, 2, and must fall back to it. The position is arbitrary, as
    // both smaller levels are uniform.
    for (float lod : {1.0f, 2.0f, 5.0f}) EXPECT_NEAR(sample_trilinear(t, {0.3f, 0.7f}, lod, texture_wrap::repeat, texture_wrap::repeat).g, 0.5f, 1e-3);
    // Between levels, the blend.
    EXPECT_NEAR(sample_trilinear(t, {0.125f, 0.875f}, 0.5f, texture_wrap::repeat, texture_wrap::repeat).g, 0.25f, 1e-3);
}

// The sizes run 5 × 3, 2 × 1, 1 × 1. With every byte the same, the mean must stay at 200 whichever
// texels are averaged.
TEST(texture, odd_sizes_shrink_to_one_texel) {
    std::vector<std::uint8_t> rgba(5 * 3 * 4, 200);
    texture t = make_texture(5, 3, rgba.data());
    EXPECT_EQ(t.levels.back().width, 1);
    EXPECT_EQ(t.levels.back().height, 1);
    EXPECT_NEAR(t.levels.back().texels[0] / 65535.0f, srgb8_to_linear(200), 1e-3);
}

// Upright stripes four texels wide, white from the left edge.
texture stripes() {
    std::vector<std::uint8_t> rgba(64 * 64 * 4, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) rgba[(y * 64 + x) * 4 + c] = (x / 4) % 2 == 0 ? 255 : 0;
    return make_texture(64, 64, rgba.data());
}

TEST(texture, a_round_footprint_is_one_trilinear_tap_at_its_size) {
    const texture t = ramp();
    const float texel = 1.0f / 4;  // of the 4 × 4 ramp
    const rgba round = sample_footprint(t, {0.3f, 0.6f}, {2 * texel, 0, 0, 2}, texture_wrap::repeat, texture_wrap::repeat);
    const rgba tap = sample_trilinear(t, {0.3f, 0.6f}, 1, texture_wrap::repeat, texture_wrap::repeat);
    EXPECT_FLOAT_EQ(round.r, tap.r);
    EXPECT_FLOAT_EQ(round.g, tap.g);
}

TEST(texture, a_footprint_long_along_the_stripes_keeps_them_apart) {
    const texture t = stripes();
    const float texel = 1.0f / 64;
    // One texel across the stripes, eight (then sixteen) along them: as a surface seen at a slant.
    for (float stretch : {8.0f, 16.0f}) {
        const texture_footprint slant{texel, 0, 0, stretch * texel};
        const float white = sample_footprint(t, {2 * texel, 0.5f}, slant, texture_wrap::repeat, texture_wrap::repeat).r;
        const float black = sample_footprint(t, {6 * texel, 0.5f}, slant, texture_wrap::repeat, texture_wrap::repeat).r;
        EXPECT_GT(white, 0.9f) << stretch;
        EXPECT_LT(black, 0.1f) << stretch;
    }
    // The same footprint turned across the stripes blurs them to their mean, as it must.
    const float across = sample_footprint(t, {2 * texel, 0.5f}, {16 * texel, 0, 0, texel}, texture_wrap::repeat, texture_wrap::repeat).r;
    EXPECT_NEAR(across, 0.5f, 0.05f);
}

TEST(texture, a_footprint_that_is_not_a_number_samples_the_finest_level) {
    const texture t = ramp();
    const rgba got = sample_footprint(t, {0.3f, 0.6f}, {std::nanf(""), 0, 0, INFINITY}, texture_wrap::repeat, texture_wrap::repeat);
    EXPECT_FLOAT_EQ(got.r, sample_trilinear(t, {0.3f, 0.6f}, 0, texture_wrap::repeat, texture_wrap::repeat).r);
}

// Both coordinates become 0 and the NaN level selects level 0. The range checks also catch a NaN
// result, since it fails every comparison.
TEST(texture, coordinates_that_are_not_numbers_sample_a_texel_rather_than_fail) {
    texture t = ramp();
    rgba got = sample_trilinear(t, {std::nanf(""), INFINITY}, std::nanf(""), texture_wrap::repeat, texture_wrap::repeat);
    EXPECT_GE(got.r, 0);
    EXPECT_LE(got.r, 1);
}

}  // namespace
}  // namespace host
