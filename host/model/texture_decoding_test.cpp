#include "host/model/texture_decoding.h"

#include <gtest/gtest.h>

#include "host/movie_output/frame_encoding.h"
#include "host/render/srgb.h"

namespace host {
namespace {

std::string failure_of(const std::vector<std::uint8_t>& bytes) {
    try {
        decode_texture(bytes.data(), bytes.size());
    } catch (const texture_error& failure) {
        return failure.what();
    }
    return "no failure";
}

TEST(texture_decoding, decodes_png_into_linear_light) {
    const std::uint8_t rgb[] = {255, 0, 0, 0, 128, 0, 0, 0, 64, 10, 20, 30};
    std::vector<std::uint8_t> png = encode_png(rgb, 2, 2);
    texture t = decode_texture(png.data(), png.size());
    ASSERT_EQ(t.levels[0].width, 2);
    ASSERT_EQ(t.levels[0].height, 2);
    const std::vector<std::uint16_t>& texels = t.levels[0].texels;
    EXPECT_NEAR(texels[4 + 1] / 65535.0, srgb8_to_linear(128), 1e-4);  // second texel, green
    EXPECT_NEAR(texels[12 + 2] / 65535.0, srgb8_to_linear(30), 1e-4);  // last texel, blue
    EXPECT_EQ(texels[3], 65535);                                         // opaque
}

TEST(texture_decoding, raw_texels_come_blue_green_red_alpha) {
    const std::uint8_t bgra[] = {10, 20, 30, 40};
    texture t = texture_from_bgra(1, 1, bgra);
    EXPECT_NEAR(t.levels[0].texels[0] / 65535.0, srgb8_to_linear(30), 1e-4);
    EXPECT_NEAR(t.levels[0].texels[2] / 65535.0, srgb8_to_linear(10), 1e-4);
    EXPECT_NEAR(t.levels[0].texels[3] / 65535.0, 40 / 255.0, 1e-4);
}

TEST(texture_decoding, refuses_what_is_not_an_image_or_too_large) {
    EXPECT_EQ(failure_of({}), "cannot decode the image: no data or too much");
    EXPECT_EQ(failure_of({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}).rfind("cannot decode the image: ", 0), 0u);
    // A PNG cut short after its header.
    const std::uint8_t rgb[12] = {};
    std::vector<std::uint8_t> png = encode_png(rgb, 2, 2);
    png.resize(40);
    EXPECT_EQ(failure_of(png).rfind("cannot decode the image: ", 0), 0u);
    const std::uint8_t texel[4] = {};
    EXPECT_THROW(texture_from_bgra(8192, 8192, texel), texture_error);
    EXPECT_THROW(texture_from_bgra(0, 4, texel), texture_error);
}

}  // namespace
}  // namespace host
