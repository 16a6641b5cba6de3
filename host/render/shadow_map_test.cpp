#include "host/render/shadow_map.h"

#include <gtest/gtest.h>

#include <array>

namespace host {
namespace {

// A light straight above (+y); a floor square of side 4 at height 0 and a roof of side 2 at
// height 1 over its middle, both drawn into a 64-texel map.
struct floor_and_roof {
    shadow_map map = shadow_axes({0, 1, 0});
    std::vector<triangle_chunk<shadow_triangle>> chunks = std::vector<triangle_chunk<shadow_triangle>>(1);
    floor_and_roof(const material* roof_material = nullptr) {
        const vec3 floor[4] = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
        const vec3 roof[4] = {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}};
        light_bounds bounds;
        for (const vec3& p : floor) {
            float l[3];
            map.to_light(p, l);
            bounds.add(l);
        }
        place_shadow_map(map, bounds, 64);
        const band_layout bands{0, 16, 4};
        chunks[0].start(bands);
        const texture_coordinate uv[3] = {{0, 0}, {1, 0}, {1, 1}};
        for (const vec3* quad : {floor, roof}) {
            const material* m = quad == roof ? roof_material : nullptr;
            const vec3 first[3] = {quad[0], quad[1], quad[2]}, second[3] = {quad[0], quad[2], quad[3]};
            add_shadow_triangle(map, first, m, uv, chunks[0]);
            add_shadow_triangle(map, second, m, uv, chunks[0]);
        }
        for (int band = 0; band < bands.bands; ++band) rasterize_shadow_band(map, chunks, band);
    }
};

TEST(shadow_map, a_point_under_a_roof_is_in_shadow_and_one_beside_it_or_on_it_in_the_light) {
    floor_and_roof scene;
    ASSERT_EQ(scene.map.size, 64);
    const vec3 up{0, 1, 0};
    EXPECT_NEAR(light_visibility(scene.map, {0, 0, 0}, up), 0, 1e-6);       // under the roof's middle
    EXPECT_NEAR(light_visibility(scene.map, {1.7f, 0, 1.7f}, up), 1, 1e-6);  // on the floor beside it
    EXPECT_NEAR(light_visibility(scene.map, {0, 1, 0}, up), 1, 1e-6);        // on the roof: no acne
    // At the roof's edge, partly.
    const float edge = light_visibility(scene.map, {1, 0, 0}, up);
    EXPECT_GT(edge, 0.2f);
    EXPECT_LT(edge, 0.8f);
}

TEST(shadow_map, a_cut_out_surface_casts_no_shadow_where_it_is_not_there) {
    material glass;  // alpha 0.1 under the cutoff 0.5: not there
    glass.alpha_mask = true;
    glass.base_alpha = 0.1f;
    floor_and_roof scene(&glass);
    EXPECT_NEAR(light_visibility(scene.map, {0, 0, 0}, {0, 1, 0}), 1, 1e-6);
}

// The map of quads (their corners in order) under a light, 256 texels a side.
struct lit_quads {
    shadow_map map;
    std::vector<triangle_chunk<shadow_triangle>> chunks = std::vector<triangle_chunk<shadow_triangle>>(1);
    lit_quads(vec3 towards_light, const std::vector<std::array<vec3, 4>>& quads, const std::vector<const material*>& surfaces) {
        map = shadow_axes(towards_light);
        for (const material* m : surfaces) map.translucent = map.translucent || (m && m->alpha_blend);
        light_bounds bounds;
        for (const auto& quad : quads)
            for (const vec3& p : quad) {
                float l[3];
                map.to_light(p, l);
                bounds.add(l);
            }
        place_shadow_map(map, bounds, 256);
        const band_layout bands{0, 16, 16};
        chunks[0].start(bands);
        const texture_coordinate first_uv[3] = {{0, 0}, {1, 0}, {1, 1}}, second_uv[3] = {{0, 0}, {1, 1}, {0, 1}};
        for (std::size_t q = 0; q < quads.size(); ++q) {
            const auto& c = quads[q];
            const vec3 first[3] = {c[0], c[1], c[2]}, second[3] = {c[0], c[2], c[3]};
            add_shadow_triangle(map, first, surfaces[q], first_uv, chunks[0]);
            add_shadow_triangle(map, second, surfaces[q], second_uv, chunks[0]);
        }
        for (int band = 0; band < bands.bands; ++band) rasterize_shadow_band(map, chunks, band);
    }
};

const std::array<vec3, 4> wide_floor = {vec3{-4, 0, -4}, vec3{4, 0, -4}, vec3{4, 0, 4}, vec3{-4, 0, 4}};

TEST(shadow_map, a_floor_under_a_grazing_light_does_not_shadow_itself) {
    for (float degrees : {60.0f, 75.0f, 85.0f, 88.0f}) {
        const float a = degrees * 3.14159265f / 180;
        lit_quads scene({std::sin(a), std::cos(a), 0.3f * std::sin(a)}, {wide_floor}, {nullptr});
        float darkest = 1;
        for (int j = 0; j < 40; ++j)
            for (int i = 0; i < 40; ++i)
                darkest = std::min(darkest, light_visibility(scene.map, {-3 + 0.15f * i + 0.01f * j, 0, -3 + 0.15f * j}, {0, 1, 0}));
        EXPECT_GT(darkest, 0.9999f) << degrees << "°";
    }
}

const std::array<vec3, 4> leaf = {vec3{-1, 1, -1}, vec3{1, 1, -1}, vec3{1, 1, 1}, vec3{-1, 1, 1}};  // over the floor's middle

TEST(shadow_map, a_masked_leaf_casts_a_shadow_with_its_holes_in_it) {
    // Solid at the top left and bottom right of its texture, holes at the other two.
    const std::uint8_t texels[16] = {255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 255};
    material cut;
    cut.alpha_mask = true;
    cut.base_texture = std::make_shared<const texture>(make_texture(2, 2, texels));
    lit_quads scene({0, 1, 0}, {wide_floor, leaf}, {nullptr, &cut});
    const vec3 up{0, 1, 0};
    // The leaf's u runs along x, its v along z (the top row at z 1).
    EXPECT_NEAR(light_visibility(scene.map, {-0.5f, 0, 0.5f}, up), 0, 1e-6);  // under the top left
    EXPECT_NEAR(light_visibility(scene.map, {0.5f, 0, -0.5f}, up), 0, 1e-6);  // under the bottom right
    EXPECT_NEAR(light_visibility(scene.map, {0.5f, 0, 0.5f}, up), 1, 1e-6);   // under a hole
    EXPECT_NEAR(light_visibility(scene.map, {-0.5f, 0, -0.5f}, up), 1, 1e-6);
}

TEST(shadow_map, a_surface_that_lets_light_through_dims_the_shadow_by_its_opacity) {
    for (float alpha : {0.25f, 0.5f, 1.0f}) {
        material pane;
        pane.alpha_blend = true;
        pane.base_alpha = alpha;
        lit_quads scene({0, 1, 0}, {wide_floor, leaf}, {nullptr, &pane});
        const vec3 up{0, 1, 0};
        EXPECT_NEAR(light_visibility(scene.map, {0, 0, 0}, up), 1 - alpha, 1e-5) << alpha;  // under it
        EXPECT_NEAR(light_visibility(scene.map, {0, 1, 0}, up), 1, 1e-6) << alpha;          // on it
        EXPECT_NEAR(light_visibility(scene.map, {3, 0, 3}, up), 1, 1e-6) << alpha;          // beside it
    }
    // Two panes over each other let through the product of their shares; thin glass its transmission.
    material half;
    half.alpha_blend = true;
    half.base_alpha = 0.5f;
    std::array<vec3, 4> higher = leaf;
    for (vec3& p : higher) p.y = 2;
    lit_quads two({0, 1, 0}, {wide_floor, leaf, higher}, {nullptr, &half, &half});
    EXPECT_NEAR(light_visibility(two.map, {0, 0, 0}, {0, 1, 0}), 0.25f, 1e-5);
    material glass;
    glass.alpha_blend = true;
    glass.transmission = 0.8f;
    lit_quads clear({0, 1, 0}, {wide_floor, leaf}, {nullptr, &glass});
    EXPECT_NEAR(light_visibility(clear.map, {0, 0, 0}, {0, 1, 0}), 0.8f, 1e-5);
}

TEST(shadow_map, a_scene_without_extent_has_no_map_and_nothing_is_shadowed) {
    shadow_map map = shadow_axes({0, 1, 0});
    light_bounds point;
    const float p[3] = {1, 2, 3};
    point.add(p);
    place_shadow_map(map, point, 64);
    EXPECT_EQ(map.size, 0);
    EXPECT_NEAR(light_visibility(map, {1, 2, 3}, {0, 1, 0}), 1, 1e-6);
}

}  // namespace
}  // namespace host
