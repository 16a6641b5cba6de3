/*
 * Reads capture times from forged TIFF blocks, alone and inside a JPEG, then checks that blocks
 * with no usable time give nothing.
 */
#include "photos/exif_capture_time.h"

#include <gtest/gtest.h>

#include "tests/support/picture_forge.h"

namespace photos {
namespace {

using namespace photos_forge;

TEST(exif_capture_time, reads_when_the_photo_was_taken_to_the_subsecond) {
    EXPECT_EQ(read_capture_time(timed_exif_tiff("2026:11:02 14:03:27", "120")), "2026:11:02 14:03:27.120");
    // Empty subseconds must leave no trailing dot.
    EXPECT_EQ(read_capture_time(timed_exif_tiff("2026:11:02 14:03:27", "")), "2026:11:02 14:03:27");
    const bytes jpeg = with_exif(baseline_jpeg(16, 16), timed_exif_tiff("2026:11:02 14:03:28", "5"));
    EXPECT_EQ(capture_time_of(memory_source(jpeg)), "2026:11:02 14:03:28.5");
}

TEST(exif_capture_time, says_nothing_of_a_block_without_a_time_or_one_cut_short) {
    EXPECT_FALSE(read_capture_time(exif_tiff(6, false)));
    // This text has the right 19 characters, so it is the year 0000 that rules it out.
    EXPECT_FALSE(read_capture_time(timed_exif_tiff("0000:00:00 00:00:00", "")));
    const bytes whole = timed_exif_tiff("2026:11:02 14:03:27", "1");
    // Seven bytes fall short of the eight-byte header; the longer cuts pass that check and must
    // fail at a later one.
    for (std::size_t size : {std::size_t(7), std::size_t(30), whole.size() - 5})
        EXPECT_FALSE(read_capture_time(bytes(whole.begin(), whole.begin() + long(size)))) << size;
    EXPECT_FALSE(capture_time_of(memory_source(baseline_jpeg(16, 16))));
}

}  // namespace
}  // namespace photos
