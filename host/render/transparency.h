#pragma once
// Surfaces that let what is behind them show (glTF's alpha mode BLEND): drawn after the opaque
// ones of a band are resolved, each pixel's transparent surfaces in front of its opaque one
// sorted by depth and laid over it from the farthest to the nearest, each covering what is
// behind by its alpha. They are found at each pixel's centre, not per sample. Solid glass
// (with the light from the models) shows the light its bent ray meets in place of what lies
// straight behind it.
#include <vector>

#include "host/render/image_buffer.h"
#include "host/render/surface_sampling.h"
#include "host/render/triangle_raster.h"
#include "host/render/visibility.h"

namespace host {

// Lays the transparent triangles of the chunks that reach into the band over rows
// [row_begin, row_end) of the image, which hold the band's resolved opaque surfaces; `samples`
// holds their depths, at `s` × `s` samples a pixel.
void composite_transparent_band(const std::vector<triangle_chunk<surface_triangle>>& chunks, int band_index,
                                const sample_band& samples, int s, const frame_lighting& frame, image_buffer& image,
                                int row_begin, int row_end);

}  // namespace host
