#include "host/render/shadow_map.h"

#include <gtest/gtest.h>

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
