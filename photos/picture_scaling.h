#pragma once
// Pictures made larger or smaller to the size of the movie's views, with stb_image_resize, so
// that scaling JPEG and PNG photos needs none of the decoding library's packages.
#include <cstdint>

#include "photos/rgb_picture.h"
#include "base/error.h"

namespace photos {

// The picture resampled to width x height (both > 0) in linear light with a Catmull-Rom
// filter: sharp where photos are made smaller, with little ringing, and fine detail keeps its
// mean brightness.
base::result<rgb_picture> scaled(const rgb_picture& picture, std::uint32_t width, std::uint32_t height);

}  // namespace photos
