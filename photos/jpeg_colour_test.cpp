/*
 * Checks the ink conversion on bare samples, then whole decodes of forged JPEGs, and last the
 * round trip of ICC profiles. The CMYK files are made with libjpeg-turbo itself, while the
 * profiles are filler with a colour space name at the place the reader looks at. Expected colours
 * are written out as numbers, so they do not depend on the code under test.
 */
#include "photos/jpeg_colour.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>

#include "tests/support/picture_forge.h"

namespace photos {
namespace {

using photos_forge::baseline_jpeg;
using photos_forge::bytes;

// The view borrows the bytes, so they must outlive it; the tests keep them in a local.
std::string_view view_of(const bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// A CMYK JPEG of one colour, as libjpeg-turbo writes it: YCCK with Adobe's segment, inks inverted.
std::string cmyk_jpeg(int width, int height, const std::uint8_t ink[4]) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = ink[i % 4];
    tjhandle compressor = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Full chroma resolution and quality 100 keep the loss small enough for a tolerance of one
    // level. With out null, TurboJPEG allocates the buffer, which is why tjFree releases it.
    EXPECT_EQ(tjCompress2(compressor, pixels.data(), width, 0, height, TJPF_CMYK, &out, &size, TJSAMP_444, 100, 0), 0);
    std::string jpeg(reinterpret_cast<char*>(out), size);
    tjFree(out);
    tjDestroy(compressor);
    return jpeg;
}

// A profile that says it describes the given colour space; its contents beyond the header do not matter here.
std::string profile_of(const char* space, std::size_t size) {
    std::string profile(size, '\x5a');
    profile.replace(16, 4, space);
    return profile;
}

TEST(jpeg_colour, turns_inks_into_rgb_inverted_or_not) {
    // Inverted, the first pixel gives 255 * 200 / 255 = 200 and the second, with a black of 0,
    // gives 0. Not inverted, the first keeps no light in its colours (255 - 255), while the second
    // has full light through the black, leaving 255 - 135 = 120, then 60 and 30.
    const std::uint8_t inks[] = {255, 255, 255, 200, 135, 195, 225, 0};
    std::uint8_t rgb[6] = {};
    cmyk_to_rgb(inks, 2, true, rgb);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 6), (std::vector<int>{200, 200, 200, 0, 0, 0}));
    cmyk_to_rgb(inks, 2, false, rgb);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 6), (std::vector<int>{0, 0, 0, 120, 60, 30}));
}

// Grey 200 and sRGB (120, 60, 30) come out as ImageMagick and browsers read them, not stretched.
TEST(jpeg_colour, decodes_a_cmyk_jpeg_as_browsers_do) {
    // Inverted inks, where 255 means no ink: grey comes from the black alone, brown from the three
    // colours alone.
    const std::uint8_t grey[] = {255, 255, 255, 200}, brown[] = {120, 60, 30, 255};
    for (const auto& [ink, expected] : {std::pair{grey, std::vector<int>{200, 200, 200}},
                                        std::pair{brown, std::vector<int>{120, 60, 30}}}) {
        std::string failure;
        const auto picture = decode_jpeg_covering(cmyk_jpeg(16, 16, ink), {16, 16}, 1 << 20, failure);
        ASSERT_TRUE(picture) << failure;
        // The pixel at column 8, row 8, well inside the one-coloured picture.
        for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(picture->pixels[8 * 16 * 3 + 8 * 3 + c] - expected[c]), 1) << c;
    }
}

TEST(jpeg_colour, decodes_at_the_smallest_scale_that_covers_and_within_the_budget) {
    const bytes jpeg = baseline_jpeg(160, 80);
    std::string failure;
    const auto quarter = decode_jpeg_covering(view_of(jpeg), {33, 10}, 1 << 20, failure);
    ASSERT_TRUE(quarter) << failure;
    EXPECT_EQ(quarter->width, 40u);  // 3/8 would be 60, 1/4 is the smallest of at least 33
    EXPECT_EQ(quarter->height, 20u);
    // One byte below the 160 * 80 * 4 = 51200 that the full size counts for; covering the full
    // size rules out a smaller scale.
    EXPECT_FALSE(decode_jpeg_covering(view_of(jpeg), {160, 80}, 160 * 80 * 4 - 1, failure));
    EXPECT_EQ(failure, "decoded at 160x80 it would take 51200 bytes, more than the 51199 a frame may");
}

TEST(jpeg_colour, carries_an_rgb_profile_over_and_no_other) {
    const bytes jpeg = baseline_jpeg(16, 16);
    const std::string large = profile_of("RGB ", 150000);  // three APP2 chunks
    // One profile fits in a single chunk and the other needs several, so both the joining and the
    // numbering are covered. The decode then shows that the added segments leave the JPEG
    // readable.
    for (const std::string& profile : {profile_of("RGB ", 560), large}) {
        const std::string with = with_icc_profile(view_of(jpeg), profile);
        EXPECT_EQ(rgb_icc_profile(with), profile);
        std::string failure;
        EXPECT_TRUE(decode_jpeg_covering(with, {16, 16}, 1 << 20, failure)) << failure;
    }
    // The segments are written whatever the colour space; it is the reader that turns a CMYK
    // profile away.
    EXPECT_EQ(rgb_icc_profile(with_icc_profile(view_of(jpeg), profile_of("CMYK", 560))), "");
    EXPECT_EQ(rgb_icc_profile(view_of(jpeg)), "");
}

}  // namespace
}  // namespace photos
