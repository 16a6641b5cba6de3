#include "photos/heif_pictures.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <libheif/heif.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "photos/byte_source.h"
#include "photos/jpeg_colour.h"
#include "photos/photo_movie.h"
#include "photos/picture_decoding.h"
#include "photos/picture_inspection.h"
#include "tests/support/heic_forge.h"
#include "tests/support/picture_forge.h"
#include "tests/support/test_files.h"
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

// Display P3 as its definition publishes it (SMPTE EG 432-1's primaries, D65, the sRGB
// transfer), made into an ICC profile by lcms2.
std::vector<std::uint8_t> display_p3_profile() {
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> out(size);
    cmsSaveProfileToMem(profile, out.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return out;
}

// The sRGB values lcms2 gives RGB values in `profile` (relative colorimetric, as browsers show a photo).
std::vector<std::uint8_t> in_srgb(const void* profile, std::size_t size, const std::vector<std::uint8_t>& rgb) {
    cmsHPROFILE from = cmsOpenProfileFromMem(profile, cmsUInt32Number(size));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    EXPECT_NE(from, nullptr);
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    EXPECT_NE(transform, nullptr);
    std::vector<std::uint8_t> out(rgb.size());
    if (transform) cmsDoTransform(transform, rgb.data(), out.data(), cmsUInt32Number(rgb.size() / 3));
    if (transform) cmsDeleteTransform(transform);
    if (from) cmsCloseProfile(from);
    cmsCloseProfile(to);
    return out;
}

int largest_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int most = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return a.size() == b.size() ? most : 256;
}

// A phone's photo in Display P3, said by an nclx box (primaries 12, the sRGB transfer 13) or an
// ICC profile: the picture carries a profile that gives its values the colours Display P3
// gives them, as lcms2 shows both in sRGB; one of sRGB's own primaries and transfer needs none.
TEST(heif_pictures, keeps_the_colours_of_a_photo_in_display_p3) {
    const std::vector<std::uint8_t> p3 = display_p3_profile();
    for (const auto& [name, colour] : {std::pair{"nclx", photos_forge::heic_colour{{}, 12, 13}},
                                       std::pair{"icc", photos_forge::heic_colour{p3, 0, 0}}}) {
        SCOPED_TRACE(name);
        auto picture = decode_heif(photos_forge::heic(32, 16, heif_orientation_normal, colour), "IMG_0003.HEIC");
        ASSERT_TRUE(picture) << picture.failure().reason;
        ASSERT_GE(picture->profile.size(), 128u);
        EXPECT_EQ(picture->profile.substr(16, 4), "RGB ");
        if (colour.primaries == 0) {
            EXPECT_EQ(picture->profile, std::string(p3.begin(), p3.end()));
        }
        const std::vector<std::uint8_t> expected = in_srgb(p3.data(), p3.size(), picture->pixels);
        EXPECT_LE(largest_difference(in_srgb(picture->profile.data(), picture->profile.size(), picture->pixels),
                                     expected),
                  1);
        // Wider than sRGB: read as sRGB, the red marker and the gradient would show other colours.
        EXPECT_GT(largest_difference(picture->pixels, expected), 20);
    }
    auto srgb = decode_heif(photos_forge::heic(16, 16, heif_orientation_normal, {{}, 1, 13}), "IMG_0004.HEIC");
    ASSERT_TRUE(srgb) << srgb.failure().reason;
    EXPECT_EQ(srgb->profile, "");
}

// The frame a HEIC photo becomes in the movie, a JPEG, carries its photo's profile.
TEST(heif_pictures, a_movie_frame_of_a_display_p3_photo_carries_its_profile) {
    quicktime_testing::scratch_folder folder;
    const std::string photo = folder / "IMG_0005.HEIC", movie = folder / "spin.mov";
    quicktime_testing::write_bytes(photo, photos_forge::heic(32, 16, heif_orientation_normal, {{}, 12, 13}));
    auto picture = decode_heif(quicktime_testing::read_bytes(photo), photo);
    ASSERT_TRUE(picture) << picture.failure().reason;
    ASSERT_FALSE(picture->profile.empty());
    photos::photo_movie_options options;
    ASSERT_FALSE(photos::write_photo_movie({photo}, movie, options, {}));
    const std::vector<std::uint8_t> whole = quicktime_testing::read_bytes(movie);
    const std::string bytes(whole.begin(), whole.end());
    // The movie's one frame is the JPEG in it.
    const std::size_t start = bytes.find("\xff\xd8\xff");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(rgb_icc_profile(std::string_view(bytes).substr(start)), picture->profile);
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
                                                std::to_string(LIBHEIF_NUMERIC_VERSION >> 24) + ", liblcms2-" +
                                                std::to_string(LCMS_VERSION / 1000));
}

}  // namespace
}  // namespace photos
