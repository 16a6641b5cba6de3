#pragma once
// When a photo was taken, as its camera wrote it in the Exif block: DateTimeOriginal (0x9003)
// and SubSecTimeOriginal (0x9291) of the Exif directory, for putting a shoot in the order it
// was shot when the camera's numbering rolled over (IMG_9999, then IMG_0001).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "photos/byte_source.h"

namespace photos {

// "2026:11:02 14:03:27.120" (the subseconds when given): text that sorts as time does; nothing
// when the block holds no such time or cannot be read. tiff holds the TIFF structure after "Exif\0\0".
std::optional<std::string> read_capture_time(const std::vector<std::uint8_t>& tiff);

// The same of a JPEG file's first Exif block; nothing for a file without one.
std::optional<std::string> capture_time_of(const byte_source& source);

}  // namespace photos
