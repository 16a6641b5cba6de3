#include "host/render/visibility.h"

#include <cmath>
#include <cstring>

#include "host/render/surface_sampling.h"
#include "host/render/triangle_raster.h"

namespace host {

void sample_band::reset(int raster_width, int first_row, int end_row) {
    width = raster_width;
    y0 = first_row;
    y1 = end_row;
    // A run of four samples is read and written whole, also where it reaches past the last
    // sample: the lanes beyond are written back as they were.
    std::size_t samples = std::size_t(end_row - first_row) * raster_width + run_slack;
    // Only the depth needs clearing: a sample's surface is read only once its depth is set.
    depth.assign(samples, -INFINITY);
    if (nearest.size() < samples) nearest.resize(samples);
}

void rasterize_visibility(const std::vector<triangle_chunk<surface_triangle>>& chunks, int band_index,
                          const sample_pattern& pattern, sample_band& band) {
    for_each_in_band(chunks, band_index, [&](const surface_triangle& t) {
        if (t.surface->alpha_blend) return;  // laid over the opaque surfaces afterwards
        const bool cut_out = t.surface->alpha_mask;
        const float scale = std::fabs(1.0f / signed_area(t.x, t.y));
        rasterize_triangle_by_fours(t.x, t.y, band.width, band.y0, band.y1, pattern,
                                    [&](int x, int y, four_floats a, four_floats b, four_floats c, four_ints in) {
            const std::size_t at = std::size_t(y - band.y0) * band.width + x;
            // Each lane's depth as blend() makes it from the scaled weights, four at once.
            const four_floats z = t.depth[0] * (a * scale) + t.depth[1] * (b * scale) + t.depth[2] * (c * scale);
            four_floats kept;
            std::memcpy(&kept, &band.depth[at], sizeof kept);
            // Not "z > kept": a depth that is not a number replaces what was there.
            four_ints nearer = in & ~(z <= kept);
            if (cut_out)
                for (int k = 0; k < 4; ++k)
                    if (nearer[k] && !surface_present(t, pattern.x(x + k, y), pattern.y(x + k, y))) nearer[k] = 0;
            if (!any_lane(nearer)) return;
            const four_floats updated = nearer ? z : kept;
            std::memcpy(&band.depth[at], &updated, sizeof updated);
            for (int k = 0; k < 4; ++k)
                if (nearer[k]) band.nearest[at + k] = &t;
        });
    });
}

}  // namespace host
