#pragma once
// A JPEG picture as it may be published: without what a camera records beside the picture (its
// Exif with the place it was shot, the camera's serial number and a thumbnail; XMP; IPTC;
// comments; makers' segments), its compressed data untouched. What shows it stays: the JFIF
// segment, the ICC profile, Adobe's segment that says how its colours are coded, and every
// table and header the decoder reads.
#include <optional>
#include <string>
#include <string_view>

namespace photos {

// The picture without those segments; nothing when it holds none of them, or when its markers
// cannot be read (it is then no camera's file, and is kept as it is).
std::optional<std::string> without_private_metadata(std::string_view jpeg);

}  // namespace photos
