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
    if (!(extent > 0) || !std::isfinite(extent) || size < 4) {
        map.size = 0;
        return;
    }
    // A texel of margin on each side, so that the filter never reads past the scene's edge.
    map.size = size;
    map.scale = float(size - 2) / extent;
    map.texel_world = 1 / map.scale;
    map.origin_x = (bounds.low[0] + bounds.high[0]) * 0.5f - map.texel_world * size * 0.5f;
    map.origin_y = (bounds.low[1] + bounds.high[1]) * 0.5f - map.texel_world * size * 0.5f;
    map.depth.resize(std::size_t(size) * size);  // cleared row by row as it is drawn
    map.translucent_depth.resize(map.translucent ? map.depth.size() : 0);
    map.transmittance.resize(map.translucent ? map.depth.size() : 0);
}

void add_shadow_triangle(const shadow_map& map, const vec3 world[3], const material* surface,
                         const texture_coordinate uv[3], triangle_chunk<shadow_triangle>& chunk) {
    const bool lets_light_through = surface && surface->alpha_blend;
    if (lets_light_through && !map.translucent) return;
    shadow_triangle out;
    for (int k = 0; k < 3; ++k) {
        float p[3];
        map.to_light(world[k], p);
        out.x[k] = (p[0] - map.origin_x) * map.scale;
        out.y[k] = (p[1] - map.origin_y) * map.scale;
        out.depth[k] = p[2];
        out.uv[k] = uv[k];
    }
    out.cut_out = surface && surface->alpha_mask && !lets_light_through ? surface : nullptr;
    out.translucent = lets_light_through ? surface : nullptr;
    add_if_covering(chunk, out, map.size, map.size);
}

namespace {

// The surface's alpha at a point of the map (the base colour factor's times the texture's).
float alpha_at(const material& m, const shadow_triangle& t, const float w[3]) {
    float alpha = m.base_alpha;
    if (m.base_texture) {
        // Parallel rays: the coordinates are linear across the map.
        const texture_coordinate uv = placed(m.base_transform, blend(w, t.uv[0], t.uv[1], t.uv[2]));
        alpha *= sample_trilinear(*m.base_texture, uv, 0, m.wrap_u, m.wrap_v).a;
    }
    return alpha;
}

}  // namespace

void rasterize_shadow_band(shadow_map& map, const std::vector<triangle_chunk<shadow_triangle>>& chunks, int band) {
    if (chunks.empty()) return;
    const int y0 = chunks[0].layout.begin(band), y1 = std::min(map.size, y0 + chunks[0].layout.band_rows);
    if (y0 >= y1) return;
    const std::ptrdiff_t begin = std::ptrdiff_t(y0) * map.size, end = std::ptrdiff_t(y1) * map.size;
    std::fill(map.depth.begin() + begin, map.depth.begin() + end, -INFINITY);
    if (map.translucent) {
        std::fill(map.translucent_depth.begin() + begin, map.translucent_depth.begin() + end, -INFINITY);
        std::fill(map.transmittance.begin() + begin, map.transmittance.begin() + end, 1.0f);
    }
    for_each_in_band(chunks, band, [&](const shadow_triangle& t) {
            rasterize_triangle(t.x, t.y, map.size, y0, y1, [&](int x, int y, const float w[3]) {
                float z = blend(w, t.depth[0], t.depth[1], t.depth[2]);
                const std::size_t at = std::size_t(y) * map.size + x;
                if (t.translucent) {
                    // Each surface lets its share through, whichever order they come in.
                    const material& m = *t.translucent;
                    const float opacity = std::clamp(alpha_at(m, t, w), 0.0f, 1.0f) * (1 - std::clamp(m.transmission, 0.0f, 1.0f));
                    map.transmittance[at] *= 1 - opacity;
                    map.translucent_depth[at] = std::max(map.translucent_depth[at], z);
                    return;
                }
                float& stored = map.depth[at];
                if (z <= stored) return;
                if (t.cut_out && alpha_at(*t.cut_out, t, w) < t.cut_out->alpha_cutoff) return;
                stored = z;
            });
        });
}

float light_visibility(const shadow_map& map, vec3 world, vec3 normal) {
    if (map.size == 0) return 1;
    // The filter compares texels up to about 2.8 texels from the point, where a surface turned
    // by θ from the light lies that far times tan θ nearer the light: moved off along its normal
    // by more than 2.8 sin θ texels, the point stays in front of its own surface there.
    const float facing = std::clamp(dot(normal, map.axes[2]), 0.0f, 1.0f);
    const float turned = std::sqrt(1 - facing * facing);
    float p[3];
    map.to_light(world + normal * ((1.5f + 1.5f * turned) * map.texel_world), p);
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
        const std::size_t row = std::size_t(ty) * map.size;
        for (int i = 0; i < 4; ++i) {
            const std::size_t at = row + std::size_t(std::clamp(x0 + i, 0, map.size - 1));
            if (!(map.depth[at] <= depth)) continue;
            const bool behind_translucent = map.translucent && map.translucent_depth[at] > depth;
            lit += wx[i] * wy[j] * (behind_translucent ? map.transmittance[at] : 1.0f);
        }
    }
    return lit * (1.0f / 2.25f);
}

}  // namespace host
