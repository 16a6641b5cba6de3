#pragma once
// What libquicktime hands on of an object movie's angles.
#include <cmath>
#include <cstdint>

namespace readers_testing {

// The integer part of the record's 16.16 value, read unsigned: -20 arrives as 65516.
inline float libquicktime_degrees(float value) { return float(std::int16_t(std::uint16_t(std::lround(value)))); }

}  // namespace readers_testing
