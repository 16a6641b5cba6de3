#pragma once
// What the formats and the scaler bound of a picture; what an input may cost is in budgets/.
#include <cstdint>

namespace photos {

// The sides the scaler takes, and the most that a movie's sample description holds.
constexpr std::uint32_t max_picture_side = 16384;
// 0xff fill bytes before one JPEG marker: padding, of which no encoder writes many.
constexpr unsigned max_jpeg_fill_bytes = 256;

}  // namespace photos
