#pragma once
// HEIF and HEIC photos (a phone's), decoded with libheif (loaded at first need): the primary image, turned and mirrored
// as its container says (irot, imir), so that it stands as it was shot, with the ICC profile
// of its colours: the file's own, or one made of its nclx box's primaries and transfer (a
// phone's Display P3).
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "photos/rgb_picture.h"

namespace photos {

// The picture's size, upright, is checked against the picture limits before it is decoded.
base::result<rgb_picture> decode_heif(const std::vector<std::uint8_t>& bytes, const std::string& path);

}  // namespace photos
