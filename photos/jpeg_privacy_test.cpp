/*
 * Checks which segments survive publication, on a forged camera file that holds both kinds, and
 * that a file with nothing to drop yields no copy.
 */
#include "photos/jpeg_privacy.h"

#include <gtest/gtest.h>

#include "photos/jpeg_colour.h"
#include "tests/support/picture_forge.h"

namespace photos {
namespace {

using namespace photos_forge;

std::string string_of(const bytes& b) { return {b.begin(), b.end()}; }

TEST(jpeg_privacy, drops_what_the_camera_recorded_and_keeps_what_shows_the_picture) {
    // The plain picture is kept aside, since its compressed data is what the published one must
    // end with.
    const bytes plain = baseline_jpeg(32, 24);
    std::string profile(300, 'p');
    // An ICC profile names its colour space in the four bytes at 16; the rest of this one is mere
    // filling.
    profile.replace(16, 4, "RGB ");
    const std::string with_profile = with_icc_profile(string_of(plain), profile);
    bytes camera(with_profile.begin(), with_profile.end());
    camera = with_exif(camera, camera_exif_tiff(1));
    camera = with_segment(camera, 0xe1, cat({text("http://ns.adobe.com/xap/1.0/"), bytes{0}, text("<x:xmpmeta>N48</x:xmpmeta>")}));
    camera = with_segment(camera, 0xed, cat({text("Photoshop 3.0"), bytes{0}, text("IPTC N48")}));
    camera = with_segment(camera, 0xfe, text("shot at N48"));
    // A second APP0 beside the JFIF one: the two share a marker, so only the signature in the
    // payload can tell them apart.
    camera = with_segment(camera, 0xe0, cat({text("JFXX"), bytes{0, 0x10}, text("thumbnail")}));
    camera = with_segment(camera, 0xee, cat({text("Adobe"), bytes(7, 0)}));

    const auto published = without_private_metadata(string_of(camera));
    ASSERT_TRUE(published);
    // N48 stands in the XMP, the IPTC and the comment alike, so one left behind is enough to fail.
    for (const char* secret : {"Exif", "SN-7741902", "N48", "JFXX", "xmpmeta"})
        EXPECT_EQ(published->find(secret), std::string::npos) << secret;
    EXPECT_EQ(rgb_icc_profile(*published), profile);
    EXPECT_NE(published->find("Adobe"), std::string::npos);
    EXPECT_NE(published->find("JFIF"), std::string::npos);
    // The compressed data, from the first scan on, is the camera's to the byte.
    const std::string tail = string_of(plain).substr(string_of(plain).find("\xff\xda"));
    EXPECT_EQ(published->substr(published->size() - tail.size()), tail);
}

TEST(jpeg_privacy, leaves_a_picture_without_such_segments_and_one_it_cannot_read) {
    // Both cases return nothing, for different reasons: no segment was dropped here, and no header
    // could be read below.
    EXPECT_FALSE(without_private_metadata(string_of(baseline_jpeg(32, 24))));
    EXPECT_FALSE(without_private_metadata("not a JPEG"));
}

}  // namespace
}  // namespace photos
