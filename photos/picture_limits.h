#pragma once
// What one run of pictures may ask of the machine: every refusal names the limit it met.
#include <cstddef>
#include <cstdint>

namespace photos {

// A picture file larger than this is refused before it is read.
constexpr std::uint64_t max_picture_bytes = std::uint64_t(256) << 20;
// Decoded pictures are held as 8-bit RGB, three bytes a pixel: at most 80 million pixels
// (a 61-megapixel camera's frame fits) and 16384 pixels on a side.
constexpr std::uint64_t max_picture_pixels = 80'000'000;
constexpr std::uint32_t max_picture_side = 16384;
// Marker segments before a JPEG's first scan (cameras write a dozen or two), and fill bytes
// before one marker.
constexpr unsigned max_jpeg_segments = 1024;
constexpr unsigned max_jpeg_fill_bytes = 256;
// Chunks of one PNG file (a camera-sized PNG has a few hundred).
constexpr unsigned max_png_chunks = 100'000;
// Entries of a folder of pictures, read before any is inspected.
constexpr std::size_t max_folder_entries = 100'000;

}  // namespace photos
