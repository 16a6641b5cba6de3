/*
 * Checks that a movie record survives the trip to its 48 bytes and back, and that its angles come
 * out as degrees. A record filled with unlike values is written, read and written again, while
 * other cases try neighbouring lengths and the conversion to a grid of angles. Expected values are
 * spelled out as bytes or fractions, so an error made alike in writing and reading would still
 * show for them.
 */
#include "qtvr/navg_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qtvr {

namespace {

TEST(navg_record, reads_back_every_field_it_writes_signed_values_included) {
    // The values differ from field to field, so two fields swapped on one side only would show.
    navg_record written;
    written.version = -2;
    written.columns = 24;
    written.rows = -13;
    written.reserved = 0x1234;
    written.loop_size = 3;
    written.frame_duration = -5;
    written.movie_type = 7;
    written.loop_ticks = 9;
    written.field_of_view = fixed_degrees(180.0f);
    written.start_pan = 1;
    written.end_pan = INT32_MAX;
    written.end_tilt = fixed_degrees(-20.0f);
    written.start_tilt = INT32_MIN;
    written.initial_pan = -1;
    written.initial_tilt = 0x0050D555;
    written.reserved_end = 42;
    const auto bytes = write_navg_record(written);
    // The end tilt's bytes as the format stores them, at offset 28.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 28, bytes.begin() + 32),
              (std::vector<std::uint8_t>{0xFF, 0xEC, 0x00, 0x00}));
    auto read = read_navg_record(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(read.has_value());
    // Writing the read record again compares all the fields at once, as bytes.
    const auto again = write_navg_record(*read);
    EXPECT_EQ(std::memcmp(again.data(), bytes.data(), navg_record_size), 0);
    EXPECT_EQ(read->rows, -13);
    EXPECT_EQ(read->frame_duration, -5);
    EXPECT_EQ(read->start_tilt, INT32_MIN);
    EXPECT_DOUBLE_EQ(degrees_of(read->end_tilt), -20.0);
}

// One byte short and one byte over are refused; 48 zero bytes pass, so the contents are not
// judged.
TEST(navg_record, is_read_only_from_exactly_48_bytes) {
    EXPECT_FALSE(read_navg_record(std::vector<std::uint8_t>(47)).has_value());
    EXPECT_FALSE(read_navg_record(std::vector<std::uint8_t>(49)).has_value());
    EXPECT_TRUE(read_navg_record(std::vector<std::uint8_t>(48)).has_value());
}

TEST(navg_record, its_angles_are_the_records_degrees_exactly) {
    navg_record record;
    record.columns = 24;
    record.rows = 13;
    record.start_pan = fixed_degrees(0);
    record.end_pan = fixed_degrees(-360);
    record.start_tilt = fixed_degrees(90);
    record.end_tilt = fixed_degrees(-20);
    // Halves are exact in 16.16, so this angle comes back without loss.
    record.initial_pan = fixed_degrees(-352.5f);
    record.initial_tilt = fixed_degrees(80.833336f);
    const grid_angles angles = grid_angles_of(record);
    EXPECT_EQ(angles.columns, 24);
    EXPECT_EQ(angles.rows, 13);
    EXPECT_EQ(angles.end_pan, -360.0);
    EXPECT_EQ(angles.end_tilt, -20.0);
    EXPECT_EQ(angles.initial_pan, -352.5);
    EXPECT_EQ(angles.initial_tilt, 5297493 / 65536.0);  // truncated toward zero
}

}  // namespace

}  // namespace qtvr
