#include "host/render/supersample_resolve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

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

// A viewer looking along -z from +z, the light from the viewer's side, diffuse light alone.
frame_lighting lit_head_on() {
    static const render_settings settings = [] {
        render_settings diffuse_only;
        diffuse_only.environment = 0;
        diffuse_only.diffuse = 1;
        return diffuse_only;
    }();
    return {{{0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, false, {0, 0, 1}, nullptr, &settings};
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
    const frame_lighting lighting = lit_head_on();
    const host_pixel background{0, 0, 0.8f};
    image_buffer image(2, 1);
    resolve_band(band, 2, lighting, background, image, 0, 1);
    EXPECT_FLOAT_EQ(image.at(0, 0).r, 1);  // lit head on
    EXPECT_FLOAT_EQ(image.at(0, 0).b, 0);
    EXPECT_FLOAT_EQ(image.at(1, 0).r, 0.25f);
    EXPECT_FLOAT_EQ(image.at(1, 0).b, 0.6f);
}

TEST(supersample_resolve, an_edge_pixel_weighs_each_surface_by_its_samples_shaded_where_they_lie) {
    // One pixel at 2 × 2 samples on the rotated grid, its samples at (0.75, 0.25), (1.75, 0.75),
    // (0.25, 1.25) and (1.25, 1.75): the first two show a triangle whose red grows with x and
    // green with y, the third a flat blue one, the last the background.
    const material m;
    const float x[3] = {-10, 20, -10}, y[3] = {-10, -10, 20};
    surface_triangle graded = flat(x, y, m, {0, 0, 0});
    graded.corner[1].colour = {1, 0, 0};
    graded.corner[2].colour = {0, 1, 0};
    const surface_triangle blue = flat(x, y, m, {0, 0, 1});
    sample_band band;
    band.reset(2, 0, 2);
    const surface_triangle* shown[4] = {&graded, &graded, &blue, nullptr};
    for (int k = 0; k < 4; ++k) {
        band.depth[std::size_t(k)] = shown[k] ? 1 : -INFINITY;
        band.nearest[std::size_t(k)] = shown[k];
    }
    const frame_lighting lighting = lit_head_on();
    image_buffer image(1, 1);
    resolve_band(band, 2, lighting, {0, 0, 0.8f}, image, 0, 1);
    // The graded triangle at the middle of its two samples, (1.25, 0.5); not the pixel's centre.
    EXPECT_NEAR(image.at(0, 0).r, 0.5f * (1.25f + 10) / 30, 1e-6f);
    EXPECT_NEAR(image.at(0, 0).g, 0.5f * (0.5f + 10) / 30, 1e-6f);
    EXPECT_NEAR(image.at(0, 0).b, 0.25f * 1 + 0.25f * 0.8f, 1e-6f);
}

TEST(supersample_resolve, an_edge_pixel_filters_its_texture_over_the_pixel_as_a_whole_one_does) {
    // A checker of one texel a sample (black and white, so that a whole pixel of 2 x 2 samples
    // filters to grey) on a triangle that covers pixel 1 whole and three samples of pixel 0, whose
    // fourth is the background (black). Filtered over one sample's footprint, the edge pixel's
    // shade would show the checker's texels rather than what the pixel holds of them.
    std::vector<std::uint8_t> texels;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            const std::uint8_t v = (i + j) % 2 ? 255 : 0;
            texels.insert(texels.end(), {v, v, v, 255});
        }
    material checker;
    checker.base_texture = std::make_shared<const texture>(make_texture(16, 16, texels.data()));
    const float x[3] = {0, 32, 0}, y[3] = {0, 0, 32};
    surface_triangle t = flat(x, y, checker, {1, 1, 1});
    t.corner[0].uv = {0, 1}, t.corner[1].uv = {2, 1}, t.corner[2].uv = {0, -1};  // a texel a sample
    sample_band band;
    band.reset(4, 0, 2);
    for (int sy = 0; sy < 2; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const bool covered = sx >= 2 || !(sx == 0 && sy == 0);
            band.depth[std::size_t(sy) * 4 + sx] = covered ? 1 : -INFINITY;
            band.nearest[std::size_t(sy) * 4 + sx] = covered ? &t : nullptr;
        }
    const frame_lighting lighting = lit_head_on();
    image_buffer image(2, 1);
    resolve_band(band, 2, lighting, {0, 0, 0}, image, 0, 1);
    EXPECT_NEAR(image.at(1, 0).r, 0.5f, 1e-3f);
    EXPECT_NEAR(image.at(0, 0).r, 0.75f * image.at(1, 0).r, 1e-3f);
}

}  // namespace
}  // namespace host
