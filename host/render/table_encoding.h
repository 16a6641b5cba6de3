#pragma once
// Linear light encoded to 8 bits through a table: the sRGB curve's and the tone curve's.
#include <cstddef>
#include <cstdint>

namespace host {

// Each of count values scaled by `scale` to the nearest of the table's `steps` entries, clamped
// to the table (NaN to its first entry), and looked up. The arithmetic runs in blocks of a fixed
// length, which the compiler vectorises (GCC at -O2 takes no loop that needs a scalar remainder);
// the lookups after it have no vector form before AVX2.
void encode_through_table(const float* linear, std::uint8_t* out, std::size_t count, const std::uint8_t* table,
                          int steps, float scale);

}  // namespace host
