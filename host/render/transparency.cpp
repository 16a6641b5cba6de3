#include "host/render/transparency.h"

#include <algorithm>

namespace host {

namespace {

// The triangle is borrowed from the chunks, so a fragment is valid only during the call that
// collected it.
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
    const bool traced = frame.models && !frame.models->empty();
    constexpr std::size_t no_glass = std::size_t(-1);
    std::size_t nearest_glass = no_glass;  // of the pixel's fragments
    for (std::size_t k = 0; k < fragments.size(); ++k) {
        const fragment& f = fragments[k];
        // Solid glass shows what the bent ray through it meets, in place of what lies straight
        // behind it: the fragments of the pixel behind its nearest one (its own far side too)
        // are passed over.
        if (traced && (k == 0 || fragments[k - 1].pixel != f.pixel)) {
            nearest_glass = no_glass;
            for (std::size_t j = k; j < fragments.size() && fragments[j].pixel == f.pixel; ++j)
                if (fragments[j].triangle->surface->refracts()) nearest_glass = j;
        }
        if (nearest_glass != no_glass && k < nearest_glass) continue;
        const bool refracting = k == nearest_glass;
        const int px = int(f.pixel % image.width), py = int(f.pixel / image.width);
        const float sx = (px + 0.5f) * float(s), sy = (py + 0.5f) * float(s);
        float w[3];
        corner_weights(*f.triangle, sx, sy, w);
        const float alpha = std::clamp(surface_colour(*f.triangle, w, sx, sy, float(s)).a, 0.0f, 1.0f);
        if (alpha <= 0) continue;
        vec3 through{0, 0, 0};  // what thin glass lets through of what is behind it
        const vec3 c = shade_surface(*f.triangle, sx, sy, float(s), frame, &through);
        host_pixel& p = image.pixels[f.pixel];
        const vec3 behind = refracting ? seen_through(*f.triangle, sx, sy, frame) : vec3{p.r, p.g, p.b};
        const vec3 over{c.x + behind.x * through.x, c.y + behind.y * through.y, c.z + behind.z * through.z};
        p = {p.r + (over.x - p.r) * alpha, p.g + (over.y - p.g) * alpha, p.b + (over.z - p.b) * alpha};
    }
}

}  // namespace host
