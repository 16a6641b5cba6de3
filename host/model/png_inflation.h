#pragma once
// A PNG's header and its image data checked before the decoder inflates it: the decoder lets its
// inflate buffer grow with whatever the data holds, so a small file whose small header hides
// gigabytes of zeros would take that much memory.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace host {

struct png_header {
    std::uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    bool interlaced = false;
};

// The header of PNG bytes; nothing when they are not a PNG.
std::optional<png_header> read_png_header(const std::uint8_t* bytes, std::size_t size);

// The bytes the image data inflates to when it holds what the header claims: each row's filter
// byte and samples, for every pass when interlaced.
std::uint64_t png_inflated_size(const png_header& header);

// Inflates the image data without keeping it, and throws texture_error once it holds more than
// the header claims or the budget allows.
void check_png_inflation(const std::uint8_t* bytes, std::size_t size, const png_header& header);

}  // namespace host
