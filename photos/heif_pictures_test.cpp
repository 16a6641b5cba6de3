#include "photos/heif_pictures.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <filesystem>

#include "photos/byte_source.h"
#include "photos/picture_decoding.h"
#include "photos/picture_inspection.h"
#include "tests/support/picture_forge.h"
#include "tests/support/variable_set.h"

// libx265, which encodes the fixtures, keeps a few buffers of its own until the process ends:
// not this code's, and not to be reported by the leak checker.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265\n"; }

namespace photos {
namespace {

// A HEIC photo from libheif's own encoder, stored `width` x `height` with a red marker at its top
// left, its container asking for the turn `orientation` (as Exif numbers them).
std::vector<std::uint8_t> heic(int width, int height, heif_orientation orientation) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    EXPECT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const photos_forge::bytes rgb = photos_forge::gradient_rgb(width, height);
    for (int y = 0; y < height; ++y) std::copy_n(&rgb[std::size_t(y) * width * 3], width * 3, plane + y * stride);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    EXPECT_EQ(heif_context_encode_image(context, image, encoder, options, nullptr).code, heif_error_Ok);
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* to) {
                           auto* out = static_cast<std::vector<std::uint8_t>*>(to);
                           out->insert(out->end(), static_cast<const std::uint8_t*>(data),
                                       static_cast<const std::uint8_t*>(data) + size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                       }};
    std::vector<std::uint8_t> out;
    EXPECT_EQ(heif_context_write(context, &writer, &out).code, heif_error_Ok);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}

bool red_at(const rgb_picture& picture, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 3];
    return p[0] > 180 && p[1] < 80 && p[2] < 80;
}

// A phone's portrait photo: stored on its side, the container's turn applied as the picture is decoded.
TEST(heif_pictures, decodes_a_heic_photo_standing_as_it_was_shot) {
    const std::vector<std::uint8_t> file = heic(64, 32, heif_orientation_rotate_90_cw);
    const byte_source source = memory_source(file, "IMG_0001.HEIC");
    auto facts = inspect_picture(source);
    ASSERT_TRUE(facts) << facts.failure().reason;
    EXPECT_EQ(facts->format, picture_format::heif);
    auto picture = decode_picture(source, *facts);
    ASSERT_TRUE(picture) << picture.failure().reason;
    EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(32u, 64u));
    EXPECT_TRUE(red_at(*picture, 30, 1));
    EXPECT_FALSE(red_at(*picture, 1, 1));
}

TEST(heif_pictures, refuses_a_picture_beyond_the_pixel_budget_before_decoding_it_and_damaged_bytes) {
    const std::vector<std::uint8_t> file = heic(64, 32, heif_orientation_normal);
    {
        testing_support::variable_set limit("GYROLUME_PICTURE_PIXELS", "2047");
        auto refused = decode_heif(file, "big.heic");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.failure().reason, "64x32: 2048 pixels, more than the limit of 2047 pixels for one picture "
                                            "(GYROLUME_PICTURE_PIXELS raises it)");
    }
    std::vector<std::uint8_t> damaged(file.begin(), file.begin() + long(file.size() / 2));
    EXPECT_FALSE(decode_heif(damaged, "cut.heic"));
}

// libheif is loaded only by the decoding of a HEIF photo; where its library is missing, that
// decoding alone fails, naming the package that provides libheif.
TEST(heif_pictures, a_missing_heif_library_names_the_package_to_install) {
    const std::string empty = testing::TempDir() + "gyrolume-no-libraries";
    std::filesystem::create_directories(empty);
    const testing_support::variable_set folder("GYROLUME_LIBRARY_DIR", empty);
    auto refused = decode_heif(heic(16, 16, heif_orientation_normal), "IMG_0002.HEIC");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().reason, empty + "/libgyrolume_heif.so is missing: it comes with gyrolume and needs "
                                                "the Debian packages libheif" +
                                                std::to_string(LIBHEIF_NUMERIC_VERSION >> 24));
}

}  // namespace
}  // namespace photos
