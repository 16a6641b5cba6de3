#pragma once
// The QuickTime VR 1.0 object movie record, the movie's user data item "NAVG": 48 bytes,
// every field big-endian, the 16-bit ones signed. The writer makes it; gyrolume info and the
// dump read it back here, so its layout is written down once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "qtvr/object_view.h"

namespace qtvr {

constexpr std::size_t navg_record_size = 48;

struct navg_record {
    std::int16_t version = 1;
    std::int16_t columns = 0;
    std::int16_t rows = 0;
    std::int16_t reserved = 0;
    std::int16_t loop_size = 1;       // frames per view
    std::int16_t frame_duration = 0;  // in movie time units
    std::int16_t movie_type = 1;      // a standard object
    std::int16_t loop_ticks = 0;
    // Angles in degrees as signed 16.16 fixed point; the end tilt stands before the start tilt.
    std::int32_t field_of_view = 0;
    std::int32_t start_pan = 0;
    std::int32_t end_pan = 0;
    std::int32_t end_tilt = 0;
    std::int32_t start_tilt = 0;
    std::int32_t initial_pan = 0;
    std::int32_t initial_tilt = 0;
    std::int32_t reserved_end = 0;
};

std::array<std::uint8_t, navg_record_size> write_navg_record(const navg_record& record);
// Nothing unless bytes are exactly one record.
std::optional<navg_record> read_navg_record(const std::vector<std::uint8_t>& bytes);

// Degrees as signed 16.16 fixed point, truncated toward zero. Angles beyond what 16.16 holds
// (the views of an odd grid: no rows, a view time far past the frames) saturate, and a
// non-number is 0, rather than converting out of range.
std::int32_t fixed_degrees(float angle);
double degrees_of(std::int32_t fixed);

// The record's grid and angles in degrees (16.16 converts to a double exactly).
grid_angles grid_angles_of(const navg_record& record);

}  // namespace qtvr
