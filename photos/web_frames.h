#pragma once
// A movie's JPEG views made ready for web pages: each at the few widths a player picks from by
// the size it is drawn at, so that a camera's shoot makes a page of a few megabytes. Each
// view is decoded once, at the smallest scale libjpeg-turbo's IDCT offers that still covers the
// largest width, resampled as the photos are, encoded again with the view's colour profile,
// and on every core.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "photos/photo_movie.h"
#include "base/error.h"

namespace photos {

// The widest of the sizes a web page offers unless asked for another: sharp on a large screen
// of twice the density at half its width, and a tenth of a camera's bytes.
constexpr std::uint32_t web_width = 2048;

// The sizes a page offers of views of size `view`, ascending: 480 and 960 pixels wide where
// narrower than the largest, then the largest, which is `largest` (a zero side taken from the
// view's aspect) or else the view itself, no wider than web_width. Heights keep the view's aspect.
std::vector<picture_size> web_sizes(picture_size view, picture_size largest);

// A size with a zero side (`--size 1600x`, `x1067`) completed from `aspect`'s proportions.
picture_size completed_size(picture_size wanted, picture_size aspect);

// The JPEG quality of the views encoded for the web.
constexpr int web_quality = 85;

// Each view (a JPEG picture) at each size, parallel to `sizes`: empty where a size is the
// view's own (its bytes serve as they are), else the view resampled and encoded with its ICC
// profile. The views'
// decoded bytes are bounded by `max_decoded_bytes` each (four a pixel, as the viewer counts).
// Stops with an error when go_on says no; a view that does not decode is named by its index.
// `done` hears how many views are made, from the workers but one call at a time.
using sized_views = std::vector<std::vector<std::string>>;  // [view][size]
base::result<sized_views> views_at_sizes(const std::vector<std::string_view>& views,
                                              const std::vector<picture_size>& sizes, std::uint64_t max_decoded_bytes,
                                              const std::function<bool()>& go_on,
                                              const std::function<void(std::size_t made)>& done = nullptr);

// The frame header's size of a JPEG picture, or nothing when it is none libjpeg-turbo reads.
std::optional<picture_size> jpeg_size(std::string_view jpeg);

}  // namespace photos
