/*
 * Feeds encoded or raw image bytes to the decoder and looks either at the texels of the largest
 * level or at the words of the texture_error thrown. Ordinary files come from encode_png, unusual
 * ones from png_forge. Several expected messages quote a budget's limit, so they hold only while
 * the environment does not change that budget; one test changes one itself and puts it back. Which
 * message appears also depends on the order of checks in decode_texture: length of the data, size
 * in the header, inflated size, then the decoder itself.
 */
#include "host/model/texture_decoding.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/model/png_inflation.h"
#include "host/movie_output/frame_encoding.h"
#include "host/render/srgb.h"
#include "tests/support/png_forge.h"
#include "tests/support/test_files.h"

namespace host {
namespace {

// Turns a refusal into its message so that a test can compare it. Only texture_error is caught:
// any other exception leaves the helper and fails the test.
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
    // Texels lie four channels apart, so 4 + 1 is the green of the second texel, given as 128. The
    // tolerance leaves room for rounding to 16 bits.
    EXPECT_NEAR(texels[4 + 1] / 65535.0, srgb8_to_linear(128), 1e-4);  // second texel, green
    EXPECT_NEAR(texels[12 + 2] / 65535.0, srgb8_to_linear(30), 1e-4);  // last texel, blue
    EXPECT_EQ(texels[3], 65535);                                         // opaque
}

TEST(texture_decoding, raw_texels_come_blue_green_red_alpha) {
    const std::uint8_t bgra[] = {10, 20, 30, 40};
    texture t = texture_from_bgra(1, 1, bgra);
    // Red is the third byte given, 30, and must come out first.
    EXPECT_NEAR(t.levels[0].texels[0] / 65535.0, srgb8_to_linear(30), 1e-4);
    EXPECT_NEAR(t.levels[0].texels[2] / 65535.0, srgb8_to_linear(10), 1e-4);
    // Alpha is a coverage, not a colour: 40 becomes 40 / 255 without passing through the sRGB
    // curve.
    EXPECT_NEAR(t.levels[0].texels[3] / 65535.0, 40 / 255.0, 1e-4);
}

TEST(texture_decoding, refuses_what_is_not_an_image_or_too_large) {
    EXPECT_EQ(failure_of({}), "cannot decode the image: no data or too much");
    // rfind with position 0 asks whether the message starts with the prefix; the rest is
    // stb_image's own wording, which the test leaves open.
    EXPECT_EQ(failure_of({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}).rfind("cannot decode the image: ", 0), 0u);
    // A PNG cut short after its header.
    const std::uint8_t rgb[12] = {};
    std::vector<std::uint8_t> png = encode_png(rgb, 2, 2);
    // The signature takes 8 bytes and the header chunk 25, so 40 bytes keep the header whole and 7
    // bytes of the next chunk.
    png.resize(40);
    EXPECT_EQ(failure_of(png).rfind("cannot decode the image: ", 0), 0u);
    const std::uint8_t texel[4] = {};
    // One texel is enough here, since the size is checked before the pointer is read: 8192 x 8192
    // is 67108864 texels, four times the limit.
    EXPECT_THROW(texture_from_bgra(8192, 8192, texel), texture_error);
    EXPECT_THROW(texture_from_bgra(0, 4, texel), texture_error);
}

// A 3 MB file whose 64 x 64 header hides 3 GiB of zeros: refused once the data passes what the
// header claims, in bounded memory and time.
TEST(texture_decoding, refuses_a_png_whose_data_inflates_beyond_its_header) {
    const png_forge::bytes bomb = png_forge::png(64, 64, png_forge::zeros_deflated(std::uint64_t(3) << 30));
    ASSERT_LT(bomb.size(), 4u << 20);
    // Run in a child process so that the peak memory and the time measured belong to this decoding
    // and not to earlier tests.
    const quicktime_testing::child_outcome run = quicktime_testing::run_in_child([&] {
        // 16448 is 64 rows of 257 bytes: one filter byte and 64 pixels of 4 bytes each.
        return failure_of(bomb) == "its image data inflates to more than the 16448 bytes its header of 64 x 64 pixels "
                                   "claims"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_LT(run.peak_bytes, std::uint64_t(256) << 20);
    EXPECT_LT(run.seconds, 10.0);
}

TEST(texture_decoding, refuses_a_png_chunk_that_claims_more_than_the_file_has) {
    png_forge::bytes png = png_forge::png(64, 4, png_forge::deflated(png_forge::bytes(4 * 257, 0)));
    png[33] = 0x70;  // the image data chunk's length, after the signature and the header: now 1.8 GB and more
    // Only the start is compared, because the low bytes of the claimed length still depend on how
    // well the rows were compressed.
    EXPECT_EQ(failure_of(png).rfind("cannot decode the image: its chunk at byte 33 claims ", 0), 0u) << failure_of(png);
}

TEST(texture_decoding, names_the_size_of_a_png_too_large_to_decode) {
    // The 100 bytes of data are far too few for this header, yet the message must be about the
    // size: check_size comes before the inflation check.
    const png_forge::bytes huge = png_forge::png(60000, 60000, png_forge::deflated(png_forge::bytes(100, 0)));
    EXPECT_EQ(failure_of(huge), "60000 x 60000 texels, more than the limit of 16777216 texels for one texture "
                                "(GYROLUME_TEXTURE_TEXELS raises it)");
    // A header claiming more inflated bytes than any texture may have.
    setenv("GYROLUME_TEXTURE_INFLATED_BYTES", "1K", 1);
    // 64 x 64 texels pass the texel budget, so it is the 64 * 257 = 16448 inflated bytes that
    // exceed the 1024 allowed.
    EXPECT_EQ(failure_of(png_forge::png(64, 64, png_forge::deflated(png_forge::bytes(64 * 257, 0)))),
              "its header claims 16448 bytes, more than the limit of 1024 bytes for one texture's inflated data "
              "(GYROLUME_TEXTURE_INFLATED_BYTES raises it)");
    // Later tests in this process need the default limit again. The check above is an EXPECT, so a
    // mismatch there still reaches this line.
    unsetenv("GYROLUME_TEXTURE_INFLATED_BYTES");
}

// The inflated size a header claims, for every layout: interlaced passes and packed samples.
TEST(texture_decoding, decodes_pngs_whose_data_is_what_their_header_claims) {
    // Rows are padded to whole bytes: 9 pixels of 4 bits take 5 bytes, 6 with the filter byte, so
    // 30 for 5 rows. Interlacing splits the image into up to seven passes with filter bytes of
    // their own, and passes without pixels add nothing: 13 x 1 at 1 bit fills four passes of 2
    // bytes, 8 in all, against 3 when not interlaced.
    const struct {
        std::uint32_t width, height;
        int colour_type, bit_depth;
        bool interlaced;
    } layouts[] = {{5, 3, 6, 8, false}, {5, 3, 6, 8, true}, {7, 9, 2, 16, true}, {13, 1, 0, 1, true},
                   {1, 1, 4, 8, true},  {9, 5, 0, 4, false}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(std::to_string(layout.width) + "x" + std::to_string(layout.height) + " type " +
                     std::to_string(layout.colour_type) + " depth " + std::to_string(layout.bit_depth) +
                     (layout.interlaced ? " interlaced" : ""));
        png_header header;
        header.width = layout.width;
        header.height = layout.height;
        header.colour_type = layout.colour_type;
        header.bit_depth = layout.bit_depth;
        header.interlaced = layout.interlaced;
        // Zero rows: filter "none" and black texels, exactly as many bytes as claimed.
        const png_forge::bytes raw(png_inflated_size(header), 0);
        const png_forge::bytes file = png_forge::png(layout.width, layout.height, png_forge::deflated(raw),
                                                     layout.colour_type, layout.bit_depth, layout.interlaced);
        // A claimed size computed too small or too large would show here, as the file holds
        // exactly that many bytes and must get through both the inflation check and the decoder.
        texture t = decode_texture(file.data(), file.size());
        EXPECT_EQ(t.levels[0].width, int(layout.width));
        EXPECT_EQ(t.levels[0].height, int(layout.height));
    }
}

}  // namespace
}  // namespace host
