/*
 * Checks the reading of the orientation tag on small forged TIFF blocks: valid ones in both byte
 * orders, ones that fall back to as stored, and malformed ones. The malformed cases compare the
 * whole error text, so they pin the reported offset as well as the reason.
 */
#include "photos/exif_orientation.h"

#include <gtest/gtest.h>

#include "tests/support/picture_parser_cases.h"

namespace {

using namespace photos_forge;

TEST(exif_orientation, reads_the_tag_in_either_byte_order) {
    for (bool little : {true, false}) {
        auto turn = photos::read_exif_orientation(exif_tiff(6, little));
        ASSERT_TRUE(turn.ok()) << base::describe(turn.failure());
        EXPECT_EQ(*turn, photos::orientation::quarter_clockwise);
    }
}

TEST(exif_orientation, takes_a_value_outside_one_to_eight_or_no_tag_as_stored) {
    EXPECT_EQ(*photos::read_exif_orientation(exif_tiff(9, true)), photos::orientation::as_stored);
    bytes no_tag = exif_tiff(6, false);
    no_tag[11] = 0x00;  // the entry's tag becomes 0x0100, the image width
    EXPECT_EQ(*photos::read_exif_orientation(no_tag), photos::orientation::as_stored);
}

class exif_orientation_refuses : public ::testing::TestWithParam<bad_bytes> {};

TEST_P(exif_orientation_refuses, each_fault) {
    // The base of 100 shows up in the expected offsets: a fault at byte 4 of the block is reported
    // at 104.
    auto turn = photos::read_exif_orientation(GetParam().data, 100);
    ASSERT_FALSE(turn.ok());
    EXPECT_EQ(base::describe(turn.failure()), GetParam().message);
}

// Each block passes the checks that come before the one it is meant to fail. The 5000 entries, for
// instance, follow a valid header, with 12 bytes behind the count at byte 8: room for one entry.
// In the last case the entry starts at 8 + 2 = 10, hence 110.
INSTANTIATE_TEST_SUITE_P(
    cases, exif_orientation_refuses,
    ::testing::Values(
        bad_bytes{"short", text("II*"), "movie: 100: Exif: shorter than a TIFF header"},
        bad_bytes{"byte_order", bytes{'X', 'X', 0, 42, 0, 0, 0, 8}, "movie: 100: Exif: no TIFF byte order"},
        bad_bytes{"not_tiff", cat({text("MM"), be16(43), be32(8)}), "movie: 102: Exif: not a TIFF header"},
        bad_bytes{"directory_outside", cat({text("MM"), be16(42), be32(4000)}),
                 "movie: 104: Exif: the first directory lies outside the block"},
        bad_bytes{"too_many_entries", cat({text("MM"), be16(42), be32(8), be16(5000), bytes(12, 0)}),
                 "movie: 108: Exif: 5000 entries do not fit in the block"},
        bad_bytes{"long_orientation", cat({text("MM"), be16(42), be32(8), be16(1), be16(0x0112), be16(4), be32(1), be32(6)}),
                 "movie: 110: Exif: an orientation that is not one short number"}),
    case_name);

}  // namespace
