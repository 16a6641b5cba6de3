#include "host/render/supersample_resolve.h"

#include <cmath>
#include <vector>

#include "host/render/model_light.h"

namespace host {

namespace {

// A surface that covers some of a pixel's samples: how many, and their places' sum.
struct pixel_share {
    const surface_triangle* surface;  // none: the background
    int samples;
    float sum_x, sum_y;
};

}  // namespace

void resolve_band(const sample_band& band, int s, const frame_lighting& frame, host_pixel background,
                  image_buffer& image, int row_begin, int row_end) {
    const vec3 background_colour{background.r, background.g, background.b};
    const float weight = 1.0f / float(s * s);
    const sample_pattern pattern{s};
    thread_local std::vector<pixel_share> shares;  // of one pixel, kept from pixel to pixel
    for (int y = row_begin; y < row_end; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int sx0 = x * s, sy0 = y * s;
            const surface_triangle* first = band.visible(sx0, sy0);
            bool uniform = true;
            for (int j = 0; j < s; ++j)
                for (int i = 0; i < s; ++i) uniform = uniform && band.visible(sx0 + i, sy0 + j) == first;
            vec3 sum{0, 0, 0};
            if (uniform) {
                sum = first ? shade_surface(*first, sx0 + s * 0.5f, sy0 + s * 0.5f, float(s), frame) : background_colour;
            } else {
                // Each surface is shaded once, at the middle of the samples it covers (inside it,
                // as they all are), and weighed by their count; its textures filtered over the
                // pixel, as a pixel it covers whole filters them (one sample's footprint would show
                // texels a path tracer's pixel averages away: print at a slant, fine checks).
                shares.clear();
                for (int j = 0; j < s; ++j)
                    for (int i = 0; i < s; ++i) {
                        const int sx = sx0 + i, sy = sy0 + j;
                        const surface_triangle* here = band.visible(sx, sy);
                        auto share = shares.begin();
                        while (share != shares.end() && share->surface != here) ++share;
                        if (share == shares.end()) share = shares.insert(share, {here, 0, 0, 0});
                        ++share->samples;
                        share->sum_x += pattern.x(sx, sy), share->sum_y += pattern.y(sx, sy);
                    }
                reflection_memo reflections;
                for (const pixel_share& share : shares) {
                    const float n = float(share.samples);
                    const vec3 colour = share.surface ? shade_surface(*share.surface, share.sum_x / n, share.sum_y / n,
                                                                      float(s), frame, nullptr, &reflections)
                                                      : background_colour;
                    sum = sum + colour * n;
                }
                sum = sum * weight;
            }
            image.at(x, y) = {sum.x, sum.y, sum.z};
        }
}

}  // namespace host
