#include "host/render/transparency.h"

#include <algorithm>

namespace host {

namespace {

struct fragment {
    std::size_t pixel;
    float depth;  // greater is nearer
    const surface_triangle* triangle;
};

}  // namespace

void composite_transparent_band(const std::vector<triangle_chunk<surface_triangle>>& chunks, int band_index,
                                const sample_band& samples, int s, const frame_lighting& frame, image_buffer& image,
                                int row_begin, int row_end) {
    thread_local std::vector<fragment> fragments;  // kept from band to band
    fragments.clear();
    const float to_pixels = 1.0f / float(s);
    for_each_in_band(chunks, band_index, [&](const surface_triangle& t) {
        if (!t.surface->alpha_blend) return;
        const float x[3] = {t.x[0] * to_pixels, t.x[1] * to_pixels, t.x[2] * to_pixels};
        const float y[3] = {t.y[0] * to_pixels, t.y[1] * to_pixels, t.y[2] * to_pixels};
        rasterize_triangle(x, y, image.width, row_begin, row_end, [&](int px, int py, const float w[3]) {
            const float z = blend(w, t.depth[0], t.depth[1], t.depth[2]);
            // Behind the opaque surface at the pixel's centre sample: hidden.
            const int sx = px * s + s / 2, sy = py * s + s / 2;
            if (z <= samples.depth[std::size_t(sy - samples.y0) * samples.width + sx]) return;
            fragments.push_back({std::size_t(py) * image.width + px, z, &t});
        });
    });
    if (fragments.empty()) return;
    std::sort(fragments.begin(), fragments.end(), [](const fragment& a, const fragment& b) {
        return a.pixel != b.pixel ? a.pixel < b.pixel : a.depth < b.depth;
    });
    for (const fragment& f : fragments) {
        const int px = int(f.pixel % image.width), py = int(f.pixel / image.width);
        const float sx = (px + 0.5f) * float(s), sy = (py + 0.5f) * float(s);
        float w[3];
        corner_weights(*f.triangle, sx, sy, w);
        const float alpha = std::clamp(surface_colour(*f.triangle, w, sx, sy, float(s)).a, 0.0f, 1.0f);
        if (alpha <= 0) continue;
        vec3 through{0, 0, 0};  // what thin glass lets through of what is behind it
        const vec3 c = shade_surface(*f.triangle, sx, sy, float(s), frame, &through);
        host_pixel& p = image.pixels[f.pixel];
        const vec3 over{c.x + p.r * through.x, c.y + p.g * through.y, c.z + p.b * through.z};
        p = {p.r + (over.x - p.r) * alpha, p.g + (over.y - p.g) * alpha, p.b + (over.z - p.b) * alpha};
    }
}

}  // namespace host
