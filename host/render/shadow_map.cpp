/*
 * Builds and queries the distant light's shadow map, a square grid holding the greatest depth
 * towards the light found in each texel. Axes come first, since the scene's bounds are measured
 * along them; placing the map then fixes the scale and origin that both projection and lookup use.
 * Projected triangles are gathered in chunks, drawn band by band into the shared depth array, and
 * only then can visibility be asked for.
 */
#include "host/render/shadow_map.h"

#include <algorithm>
#include <cmath>

#include "host/render/triangle_raster.h"

namespace host {

shadow_map shadow_axes(vec3 towards_light) {
    shadow_map map;
    vec3 l = unit(towards_light);
    // The helper axis must not be nearly parallel to the light, or the cross product would shrink
    // towards zero and have no usable direction.
    vec3 right = unit(cross(std::fabs(l.y) < 0.9f ? vec3{0, 1, 0} : vec3{1, 0, 0}, l));
    map.axes[0] = right;
    map.axes[1] = cross(l, right);
    map.axes[2] = l;
    return map;
}

void place_shadow_map(shadow_map& map, const light_bounds& bounds, int size) {
    float width = bounds.high[0] - bounds.low[0], height = bounds.high[1] - bounds.low[1];
    float extent = std::max(width, height);
    // Bounds nothing was added to give an extent of minus infinity and end here too; size 0 makes
    // every later lookup answer fully lit.
    if (!(extent > 0) || !std::isfinite(extent) || size < 4) {
        map.size = 0;
        return;
    }
    // A texel of margin on each side, so that the filter never reads past the scene's edge.
    map.size = size;
    // With extent 10 and size 1002, scale is 100 texels per unit and the origin lies 5.01 below
    // the centre, one texel beyond the bounds.
    map.scale = float(size - 2) / extent;
    map.texel_world = 1 / map.scale;
    map.origin_x = (bounds.low[0] + bounds.high[0]) * 0.5f - map.texel_world * size * 0.5f;
    map.origin_y = (bounds.low[1] + bounds.high[1]) * 0.5f - map.texel_world * size * 0.5f;
    map.depth.resize(std::size_t(size) * size);  // cleared row by row as it is drawn
}

void add_shadow_triangle(const shadow_map& map, const vec3 world[3], const material* cut_out,
                         const texture_coordinate uv[3], triangle_chunk<shadow_triangle>& chunk) {
    shadow_triangle out;
    for (int k = 0; k < 3; ++k) {
        float p[3];
        map.to_light(world[k], p);
        out.x[k] = (p[0] - map.origin_x) * map.scale;
        out.y[k] = (p[1] - map.origin_y) * map.scale;
        out.depth[k] = p[2];
        out.uv[k] = uv[k];
    }
    out.cut_out = cut_out && cut_out->alpha_mask ? cut_out : nullptr;
    add_if_covering(chunk, out, map.size, map.size);
}

void rasterize_shadow_band(shadow_map& map, const std::vector<triangle_chunk<shadow_triangle>>& chunks, int band) {
    if (chunks.empty()) return;
    const int y0 = chunks[0].layout.begin(band), y1 = std::min(map.size, y0 + chunks[0].layout.band_rows);
    if (y0 >= y1) return;
    std::fill(map.depth.begin() + std::ptrdiff_t(y0) * map.size, map.depth.begin() + std::ptrdiff_t(y1) * map.size,
              -INFINITY);
    for_each_in_band(chunks, band, [&](const shadow_triangle& t) {
            rasterize_triangle(t.x, t.y, map.size, y0, y1, [&](int x, int y, const float w[3]) {
                float z = blend(w, t.depth[0], t.depth[1], t.depth[2]);
                float& stored = map.depth[std::size_t(y) * map.size + x];
                // Testing depth first spares hidden texels the texture lookup. A texel cut away
                // below leaves the stored depth alone, so surfaces behind it still cast.
                if (z <= stored) return;
                if (t.cut_out) {
                    const material& m = *t.cut_out;
                    float alpha = m.base_alpha;
                    if (m.base_texture) {
                        // Parallel rays: the coordinates are linear across the map.
                        const texture_coordinate uv = blend(w, t.uv[0], t.uv[1], t.uv[2]);
                        alpha *= sample_trilinear(*m.base_texture, uv, 0, m.wrap_u, m.wrap_v).a;
                    }
                    if (alpha < m.alpha_cutoff) return;
                }
                stored = z;
            });
        });
}

float light_visibility(const shadow_map& map, vec3 world, vec3 normal) {
    if (map.size == 0) return 1;
    float p[3];
    map.to_light(world + normal * (1.5f * map.texel_world), p);
    // The half shift puts whole numbers on texel centres: map position 10.5 becomes 10 with
    // fraction 0, weighting texels 9, 10 and 11 equally and 12 not at all.
    const float x = (p[0] - map.origin_x) * map.scale - 0.5f, y = (p[1] - map.origin_y) * map.scale - 0.5f;
    const float depth = p[2] + 0.5f * map.texel_world;
    // A 3 × 3 tent over the texels around the point: the four bilinear answers of the 2 × 2
    // texels at each corner of a texel-sized square, blended.
    const int x0 = int(std::floor(x)) - 1, y0 = int(std::floor(y)) - 1;
    const float fx = x - std::floor(x), fy = y - std::floor(y);
    const float wx[4] = {(1 - fx) * 0.5f, 0.5f, 0.5f, fx * 0.5f};
    const float wy[4] = {(1 - fy) * 0.5f, 0.5f, 0.5f, fy * 0.5f};
    float lit = 0;
    for (int j = 0; j < 4; ++j) {
        int ty = std::clamp(y0 + j, 0, map.size - 1);
        const float* row = map.depth.data() + std::size_t(ty) * map.size;
        for (int i = 0; i < 4; ++i) {
            int tx = std::clamp(x0 + i, 0, map.size - 1);
            // Empty texels hold minus infinity and so count as lit.
            if (row[tx] <= depth) lit += wx[i] * wy[j];
        }
    }
    // Each axis's weights sum to 1.5 whatever the fraction, so the full total is 2.25.
    return lit * (1.0f / 2.25f);
}

}  // namespace host
