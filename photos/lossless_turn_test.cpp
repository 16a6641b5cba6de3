#include "photos/lossless_turn.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "photos/byte_source.h"
#include "photos/jpeg_colour.h"
#include "photos/jpeg_markers.h"
#include "tests/support/picture_forge.h"

namespace photos {
namespace {

using namespace photos_forge;

std::string string_of(const bytes& b) { return {b.begin(), b.end()}; }

orientation orientation_of(const bytes& jpeg) {
    auto header = read_jpeg_header(memory_source(jpeg));
    EXPECT_TRUE(header && header->exif);
    if (!header || !header->exif) return orientation::as_stored;
    const bytes tiff(jpeg.begin() + long(header->exif->offset), jpeg.begin() + long(header->exif->offset + header->exif->size));
    auto read = read_exif_orientation(tiff);
    return read ? *read : orientation::mirrored;
}

// A camera's portrait photo, 4:2:0 in blocks of 16: turned without decoding, every segment kept,
// the orientation then "as stored", the pixels those of the picture turned after decoding.
TEST(lossless_turn, turns_a_photo_of_whole_blocks_and_keeps_its_metadata) {
    const bytes stored = with_exif(baseline_jpeg(48, 32, 3), camera_exif_tiff(6));
    const auto turned = turned_losslessly(stored, orientation::quarter_clockwise);
    ASSERT_TRUE(turned);
    EXPECT_EQ(orientation_of(*turned), orientation::as_stored);
    EXPECT_NE(string_of(*turned).find("SN-7741902"), std::string::npos);
    std::string failure;
    const auto before = decode_jpeg_covering(string_of(stored), {48, 32}, 1 << 20, failure);
    const auto after = decode_jpeg_covering(string_of(*turned), {32, 48}, 1 << 20, failure);
    ASSERT_TRUE(before && after) << failure;
    ASSERT_EQ(std::pair(after->width, after->height), std::pair(32u, 48u));
    const rgb_picture upright = turned_upright(*before, orientation::quarter_clockwise);
    int worst = 0;
    for (std::size_t i = 0; i < upright.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(upright.pixels[i]) - int(after->pixels[i])));
    EXPECT_LE(worst, 8);  // the chroma's upsampling sees the blocks from the other side
}

TEST(lossless_turn, leaves_to_decoding_a_photo_whose_partial_blocks_would_move_to_the_top) {
    // 40 high in blocks of 16: the turn would bring its last, partial row of blocks to the left.
    EXPECT_FALSE(turned_losslessly(with_exif(baseline_jpeg(24, 40), camera_exif_tiff(6)), orientation::quarter_clockwise));
    EXPECT_FALSE(turned_losslessly(text("not a JPEG"), orientation::half_turn));
}

}  // namespace
}  // namespace photos
