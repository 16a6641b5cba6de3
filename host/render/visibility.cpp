#include "host/render/visibility.h"

#include <cmath>

#include "host/render/surface_sampling.h"
#include "host/render/triangle_raster.h"

namespace host {

void sample_band::reset(int raster_width, int first_row, int end_row) {
    width = raster_width;
    y0 = first_row;
    y1 = end_row;
    std::size_t samples = std::size_t(end_row - first_row) * raster_width;
    // Only the depth needs clearing: a sample's surface is read only once its depth is set.
    depth.assign(samples, -INFINITY);
    if (nearest.size() < samples) nearest.resize(samples);
}

void rasterize_visibility(const std::vector<triangle_chunk<surface_triangle>>& chunks, int band_index,
                          const sample_pattern& pattern, sample_band& band) {
    for_each_in_band(chunks, band_index, [&](const surface_triangle& t) {
            if (t.surface->alpha_blend) return;  // laid over the opaque surfaces afterwards
            const bool cut_out = t.surface->alpha_mask;
            rasterize_triangle(t.x, t.y, band.width, band.y0, band.y1, pattern, [&](int x, int y, const float w[3]) {
                std::size_t at = std::size_t(y - band.y0) * band.width + x;
                float z = blend(w, t.depth[0], t.depth[1], t.depth[2]);
                if (z <= band.depth[at]) return;
                if (cut_out && !surface_present(t, pattern.x(x, y), pattern.y(x, y))) return;
                band.depth[at] = z;
                band.nearest[at] = &t;
            });
        });
}

}  // namespace host
