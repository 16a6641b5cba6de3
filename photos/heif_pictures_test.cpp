#include "photos/heif_pictures.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <filesystem>

#include "photos/byte_source.h"
#include "photos/picture_decoding.h"
#include "photos/picture_inspection.h"
#include "tests/support/heic_forge.h"
#include "tests/support/picture_forge.h"
#include "tests/support/variable_set.h"

// libx265, which encodes the fixtures, keeps a few buffers of its own until the process ends:
// not this code's, and not to be reported by the leak checker.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265\n"; }

namespace photos {
namespace {

bool red_at(const rgb_picture& picture, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 3];
    return p[0] > 180 && p[1] < 80 && p[2] < 80;
}

// A phone's portrait photo: stored on its side, the container's turn applied as the picture is decoded.
TEST(heif_pictures, decodes_a_heic_photo_standing_as_it_was_shot) {
    const std::vector<std::uint8_t> file = photos_forge::heic(64, 32, heif_orientation_rotate_90_cw);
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
    const std::vector<std::uint8_t> file = photos_forge::heic(64, 32, heif_orientation_normal);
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
    auto refused = decode_heif(photos_forge::heic(16, 16, heif_orientation_normal), "IMG_0002.HEIC");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().reason, empty + "/libgyrolume_heif.so is missing: it comes with gyrolume and needs "
                                                "the Debian packages libheif" +
                                                std::to_string(LIBHEIF_NUMERIC_VERSION >> 24));
}

}  // namespace
}  // namespace photos
