#pragma once
// Visibility: for each sample of a band of raster rows, the nearest surface and its depth.
// Shading waits until this is known, so that each visible sample is shaded once however many
// surfaces lie behind it.
#include <cmath>
#include <cstddef>
#include <vector>

#include "host/render/surface_triangle.h"
#include "host/render/triangle_raster.h"

namespace host {

struct sample_band {
    static constexpr std::size_t run_slack = 3;  // samples kept past the last, see reset
    int width = 0, y0 = 0, y1 = 0;  // raster columns, and rows [y0, y1)
    std::vector<float> depth;
    std::vector<const surface_triangle*> nearest;  // none: the background
    void reset(int raster_width, int first_row, int end_row);
    // The surface sample (x, y) shows; none: the background.
    const surface_triangle* visible(int x, int y) const {
        std::size_t at = std::size_t(y - y0) * width + x;
        return depth[at] == -INFINITY ? nullptr : nearest[at];
    }
};

// The triangles of every chunk that reach into the band (its index in the chunks' layout), in
// order, at the samples' places by the pattern; at equal depth the earlier one stays.
void rasterize_visibility(const std::vector<triangle_chunk<surface_triangle>>& chunks, int band_index,
                          const sample_pattern& pattern, sample_band& band);

}  // namespace host
