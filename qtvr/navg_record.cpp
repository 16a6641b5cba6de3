/*
 * Converts the object movie record between its fields and its fixed-size big-endian bytes, and its
 * angles between degrees and 16.16 fixed point. Reading and writing walk the same field list, so
 * the two directions cannot disagree about the layout.
 */
#include "qtvr/navg_record.h"

#include <cmath>

#include "quicktime/big_endian.h"

namespace qtvr {

namespace {

// Each field's offset and width, in the record's order.
struct field_layout {
    std::size_t offset;
    int width;
};

// Record is const when writing and mutable when reading. Eight fields of 2 bytes and eight of 4
// end at byte 48, without gaps; navg_record_size must agree.
template <typename Record, typename Visit>
void each_field(Record& r, Visit visit) {
    visit(r.version, field_layout{0, 2});
    visit(r.columns, field_layout{2, 2});
    visit(r.rows, field_layout{4, 2});
    visit(r.reserved, field_layout{6, 2});
    visit(r.loop_size, field_layout{8, 2});
    visit(r.frame_duration, field_layout{10, 2});
    visit(r.movie_type, field_layout{12, 2});
    visit(r.loop_ticks, field_layout{14, 2});
    visit(r.field_of_view, field_layout{16, 4});
    visit(r.start_pan, field_layout{20, 4});
    visit(r.end_pan, field_layout{24, 4});
    visit(r.end_tilt, field_layout{28, 4});
    visit(r.start_tilt, field_layout{32, 4});
    visit(r.initial_pan, field_layout{36, 4});
    visit(r.initial_tilt, field_layout{40, 4});
    visit(r.reserved_end, field_layout{44, 4});
}

}  // namespace

std::array<std::uint8_t, navg_record_size> write_navg_record(const navg_record& record) {
    std::array<std::uint8_t, navg_record_size> bytes{};
    each_field(record, [&](auto value, field_layout at) {
        // Widening keeps the sign, so -1.5 degrees, stored as -98304, becomes FF FE 80 00.
        quicktime::write_big_endian(bytes.data() + at.offset, std::uint64_t(value), at.width);
    });
    return bytes;
}

std::optional<navg_record> read_navg_record(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != navg_record_size) return std::nullopt;
    navg_record record;
    each_field(record, [&](auto& value, field_layout at) {
        using field = std::remove_reference_t<decltype(value)>;
        // Casting to the field's own type restores the sign: FF FE 80 00 in a signed 32-bit field
        // is -98304 again.
        value = field(quicktime::read_big_endian(bytes.data() + at.offset, at.width));
    });
    return record;
}

std::int32_t fixed_degrees(float angle) {
    // Truncates toward zero; 1.5 gives 98304.
    const double fixed = std::trunc(double(angle) * 65536.0);
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(fixed)) return 0;
    // An angle of 32768 or more does not fit and is held at the limit, infinity included.
    if (fixed >= 2147483647.0) return INT32_MAX;
    if (fixed <= -2147483648.0) return INT32_MIN;
    return std::int32_t(fixed);
}

double degrees_of(std::int32_t fixed) { return fixed / 65536.0; }

grid_angles grid_angles_of(const navg_record& r) {
    grid_angles angles;
    angles.columns = r.columns;
    angles.rows = r.rows;
    angles.start_pan = degrees_of(r.start_pan);
    angles.end_pan = degrees_of(r.end_pan);
    angles.start_tilt = degrees_of(r.start_tilt);
    angles.end_tilt = degrees_of(r.end_tilt);
    angles.initial_pan = degrees_of(r.initial_pan);
    angles.initial_tilt = degrees_of(r.initial_tilt);
    return angles;
}

}  // namespace qtvr
