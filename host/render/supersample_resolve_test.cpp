#include "host/render/supersample_resolve.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// A triangle of one colour whose corners lie at the given raster points, facing the viewer.
surface_triangle flat(const float x[3], const float y[3], const material& m, vec3 colour) {
    surface_triangle t{};
    for (int k = 0; k < 3; ++k) {
        t.x[k] = x[k], t.y[k] = y[k], t.depth[k] = 1, t.q[k] = 1;
        t.corner[k] = {{0, 0, 0}, {0, 0, 1}, colour, {0, 0}};
    }
    t.surface = &m;
    return t;
}

TEST(supersample_resolve, a_pixel_is_the_mean_of_its_samples_and_the_background_fills_the_rest) {
    // A 2 × 1 image at 2 × 2 samples a pixel: a red triangle covering all of pixel 0's samples
    // but only one of pixel 1's (its upper left).
    const material m;
    const float x[3] = {-10, 2.9f, -10}, y[3] = {-10, -10, 20};
    const surface_triangle red = flat(x, y, m, {1, 0, 0});
    sample_band band;
    band.reset(4, 0, 2);
    for (int sy = 0; sy < 2; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const bool covered = sx < 2 || (sx == 2 && sy == 0);
            band.depth[std::size_t(sy) * 4 + sx] = covered ? 1 : -INFINITY;
            band.nearest[std::size_t(sy) * 4 + sx] = &red;
        }
    render_settings settings;
    settings.environment = 0;
    settings.diffuse = 1;
    const frame_lighting lighting{{{0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, false, {0, 0, 1}, nullptr, &settings};
    const host_pixel background{0, 0, 0.8f};
    image_buffer image(2, 1);
    resolve_band(band, 2, lighting, background, image, 0, 1);
    EXPECT_FLOAT_EQ(image.at(0, 0).r, 1);  // lit head on
    EXPECT_FLOAT_EQ(image.at(0, 0).b, 0);
    EXPECT_FLOAT_EQ(image.at(1, 0).r, 0.25f);
    EXPECT_FLOAT_EQ(image.at(1, 0).b, 0.6f);
}

}  // namespace
}  // namespace host
