#include "host/render/supersample_resolve.h"

#include "host/render/model_light.h"

namespace host {

void resolve_band(const sample_band& band, int s, const frame_lighting& frame, host_pixel background,
                  image_buffer& image, int row_begin, int row_end) {
    const vec3 background_colour{background.r, background.g, background.b};
    const float weight = 1.0f / float(s * s);
    const sample_pattern pattern{s};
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
                reflection_memo reflections;
                for (int j = 0; j < s; ++j)
                    for (int i = 0; i < s; ++i) {
                        const surface_triangle* here = band.visible(sx0 + i, sy0 + j);
                        const int sx = sx0 + i, sy = sy0 + j;
                        sum = sum + (here ? shade_surface(*here, pattern.x(sx, sy), pattern.y(sx, sy), 1, frame, nullptr, &reflections)
                                          : background_colour);
                    }
                sum = sum * weight;
            }
            image.at(x, y) = {sum.x, sum.y, sum.z};
        }
}

}  // namespace host
