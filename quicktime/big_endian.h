#pragma once
// Fields of QuickTime's formats are big-endian: the most significant byte first. These two
// are the only places that pack or unpack one.
#include <cstdint>

namespace quicktime {

// Stores the low `width` bytes of value at `at`, most significant first.
inline void write_big_endian(std::uint8_t* at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) at[i] = std::uint8_t(value >> (8 * (width - 1 - i)));
}

// The `width` bytes at `at` as one unsigned number, the first most significant.
inline std::uint64_t read_big_endian(const std::uint8_t* at, int width) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value = (value << 8) | at[i];
    return value;
}

}  // namespace quicktime
