#include "host/render/shading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace host {
namespace {

render_settings lights(float ambient, float diffuse) {
    render_settings s;
    s.ambient = ambient;
    s.diffuse = diffuse;
    return s;
}

TEST(shading, a_matte_surface_takes_the_key_light_by_its_angle_and_the_sky_by_its_facing) {
    const material matte;
    const vec3 white{1, 1, 1}, up{0, 1, 0}, side{1, 0, 0};
    // Key light alone: the cosine of the angle to it.
    EXPECT_NEAR(shade(matte, white, side, side, unit({1, 1, 0}), 1, lights(0, 1)).x, std::sqrt(0.5f), 1e-6);
    // In shadow, or turned away: none of it.
    EXPECT_EQ(shade(matte, white, side, side, side, 0, lights(0, 1)).x, 0);
    EXPECT_EQ(shade(matte, white, side, side, -side, 1, lights(0, 1)).x, 0);
    // The sky light: the sky's tint facing up, the mean at the horizon.
    const render_settings sky = lights(0.5f, 0);
    EXPECT_NEAR(shade(matte, white, up, up, side, 1, sky).z, 0.5f * sky.sky_tint.z, 1e-6);
    EXPECT_NEAR(shade(matte, white, side, side, side, 1, sky).z, 0.25f * (sky.sky_tint.z + sky.ground_tint.z), 1e-6);
    // Times the base colour.
    EXPECT_NEAR(shade(matte, {0.5f, 0.25f, 0}, side, side, side, 1, lights(0, 1)).y, 0.25f, 1e-6);
}

TEST(shading, a_shiny_surface_adds_a_highlight_where_the_light_mirrors_towards_the_viewer) {
    material shiny;
    shiny.specular = {0.5f, 0.5f, 0.5f};
    shiny.shininess = 32;
    const vec3 normal{0, 0, 1}, light = unit({1, 0, 1});
    const vec3 mirrored = unit({-1, 0, 1}), elsewhere = unit({1, 0, 1});
    const float at_mirror = shade(shiny, {0, 0, 0}, normal, mirrored, light, 1, lights(0, 1)).x;
    const float off_mirror = shade(shiny, {0, 0, 0}, normal, elsewhere, light, 1, lights(0, 1)).x;
    // Blinn-Phong, normalised: (32 + 8) / 8 · 0.5 · cos 45°.
    EXPECT_NEAR(at_mirror, 5 * 0.5f * std::sqrt(0.5f), 1e-5);
    EXPECT_LT(off_mirror, 0.01f * at_mirror);
}

TEST(shading, a_metal_reflects_its_own_colour_and_scatters_none) {
    material metal;
    metal.metallic_roughness = true;
    metal.metallic = 1;
    metal.roughness = 1;
    const vec3 side{1, 0, 0};
    const vec3 gold{1, 0.7f, 0.3f};
    // The sky light comes back in the metal's colour.
    const vec3 sky = shade(metal, gold, side, side, -side, 1, lights(0.5f, 0));
    EXPECT_NEAR(sky.y / sky.x, 0.7f * 0.5f * (lights(0, 0).sky_tint.y + lights(0, 0).ground_tint.y) /
                                   (0.5f * (lights(0, 0).sky_tint.x + lights(0, 0).ground_tint.x)), 1e-4);
}

}  // namespace
}  // namespace host
