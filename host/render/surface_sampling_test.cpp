#include "host/render/surface_sampling.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// A right triangle on the raster with a colour, a texture coordinate and a normal at each corner.
surface_triangle corners(const material& m) {
    surface_triangle t{};
    const float x[3] = {0, 8, 0}, y[3] = {0, 0, 8};
    const vec3 colours[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; ++k) {
        t.x[k] = x[k], t.y[k] = y[k], t.depth[k] = 1, t.q[k] = 1;
        t.corner[k] = {{x[k], y[k], 0}, {0, 0, 1}, colours[k], {x[k] / 8, y[k] / 8}};
    }
    t.surface = &m;
    return t;
}

TEST(surface_sampling, the_base_colour_blends_the_corners_times_the_texture) {
    const material plain;
    const surface_triangle t = corners(plain);
    const float w[3] = {0.5f, 0.25f, 0.25f};
    rgba c = surface_colour(t, w, 2, 2, 1);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.a, 1);
    // A two-texel texture, dark grey on the left half, white on the right, clamped.
    material textured;
    const std::uint8_t texels[] = {0, 0, 0, 255, 255, 255, 255, 128};
    textured.base_texture = std::make_shared<const texture>(make_texture(2, 1, texels));
    textured.wrap_u = textured.wrap_v = texture_wrap::clamp;
    const surface_triangle u = corners(textured);
    const float left[3] = {1, 0, 0}, right[3] = {0, 1, 0};
    EXPECT_FLOAT_EQ(surface_colour(u, left, 0, 0, 1).r, 0);
    rgba white = surface_colour(u, right, 8, 0, 1);
    EXPECT_FLOAT_EQ(white.g, 1);
    EXPECT_NEAR(white.a, 128 / 255.0f, 1e-3);
}

TEST(surface_sampling, a_surface_is_lit_on_the_side_that_faces_the_viewer) {
    render_settings settings;
    settings.environment = 0;
    settings.diffuse = 1;
    const material m;
    surface_triangle t = corners(m);
    // The viewer looks along −z from +z; the light comes from the viewer's side.
    const frame_lighting lighting{{{0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, false, {0, 0, 1}, nullptr, &settings};
    const float front = shade_surface(t, 1, 1, 1, lighting).x;
    for (surface_corner& c : t.corner) c.normal = {0, 0, -1};  // wound the other way
    EXPECT_FLOAT_EQ(shade_surface(t, 1, 1, 1, lighting).x, front);
    EXPECT_GT(front, 0.5f);
}

TEST(surface_sampling, an_alpha_masked_surface_is_there_only_where_its_alpha_reaches_the_cutoff) {
    material masked;
    masked.alpha_mask = true;
    masked.base_alpha = 0.4f;
    EXPECT_FALSE(surface_present(corners(masked), 1, 1));
    masked.base_alpha = 0.6f;
    EXPECT_TRUE(surface_present(corners(masked), 1, 1));
}

}  // namespace
}  // namespace host
