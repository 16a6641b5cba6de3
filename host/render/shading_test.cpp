#include "host/render/shading.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/render/studio_environment.h"

namespace host {
namespace {

render_settings lights(float environment, float diffuse) {
    render_settings s;
    s.environment = environment;
    s.diffuse = diffuse;
    return s;
}

// A point of colour `base` with `normal`, seen from `to_viewer`, fully open to the studio.
surface_point at(vec3 base, vec3 normal, vec3 to_viewer, float occlusion = 1, vec3 emitted = {0, 0, 0}) {
    return {base, normal, to_viewer, occlusion, emitted};
}

TEST(shading, a_matte_surface_takes_the_key_light_by_its_angle_and_the_studio_by_its_facing) {
    const material matte;
    const vec3 white{1, 1, 1}, up{0, 1, 0}, side{1, 0, 0};
    // Key light alone: the cosine of the angle to it.
    EXPECT_NEAR(shade(matte, at(white, side, side), unit({1, 1, 0}), 1, lights(0, 1)).x, std::sqrt(0.5f), 1e-6);
    // In shadow, or turned away: none of it.
    EXPECT_EQ(shade(matte, at(white, side, side), side, 0, lights(0, 1)).x, 0);
    EXPECT_EQ(shade(matte, at(white, side, side), -side, 1, lights(0, 1)).x, 0);
    // The studio: what a surface facing each way gathers, brighter facing up than sideways.
    const render_settings studio = lights(0.5f, 0);
    EXPECT_NEAR(shade(matte, at(white, up, up), side, 1, studio).z, 0.5f * studio_irradiance(up).z, 1e-6);
    EXPECT_NEAR(shade(matte, at(white, side, side), side, 1, studio).z, 0.5f * studio_irradiance(side).z, 1e-6);
    EXPECT_GT(studio_irradiance(up).y, 1.5f * studio_irradiance(side).y);
    EXPECT_GT(studio_irradiance(side).y, 1.5f * studio_irradiance(-up).y);
    // Times the base colour.
    EXPECT_NEAR(shade(matte, at({0.5f, 0.25f, 0}, side, side), side, 1, lights(0, 1)).y, 0.25f, 1e-6);
}

TEST(shading, occlusion_dims_the_studio_but_not_the_key_light_and_emission_adds_its_own) {
    const material matte;
    const vec3 white{1, 1, 1}, up{0, 1, 0};
    const float open = shade(matte, at(white, up, up), -up, 1, lights(1, 0)).y;
    EXPECT_NEAR(shade(matte, at(white, up, up, 0.25f), -up, 1, lights(1, 0)).y, 0.25f * open, 1e-6);
    EXPECT_NEAR(shade(matte, at(white, up, up, 0), up, 1, lights(1, 1)).y, 1, 1e-6);  // the key alone
    // Emission shows in the dark, as it is.
    const vec3 glow = shade(matte, at({0, 0, 0}, up, up, 1, {0.5f, 0.25f, 0}), -up, 1, lights(0, 0));
    EXPECT_FLOAT_EQ(glow.x, 0.5f);
    EXPECT_FLOAT_EQ(glow.y, 0.25f);
}

TEST(shading, a_shiny_surface_adds_a_highlight_where_the_light_mirrors_towards_the_viewer) {
    material shiny;
    shiny.specular = {0.5f, 0.5f, 0.5f};
    shiny.shininess = 32;
    const vec3 normal{0, 0, 1}, light = unit({1, 0, 1});
    const vec3 mirrored = unit({-1, 0, 1}), elsewhere = unit({1, 0, 1});
    const float at_mirror = shade(shiny, at({0, 0, 0}, normal, mirrored), light, 1, lights(0, 1)).x;
    const float off_mirror = shade(shiny, at({0, 0, 0}, normal, elsewhere), light, 1, lights(0, 1)).x;
    // Blinn-Phong, normalised: (32 + 8) / 8 · 0.5 · cos 45°.
    EXPECT_NEAR(at_mirror, 5 * 0.5f * std::sqrt(0.5f), 1e-5);
    EXPECT_LT(off_mirror, 0.01f * at_mirror);
}

// Glass: the specular colour is the highlight's strength; what it mirrors of the studio is a
// dielectric's 4 % head-on, rising towards grazing angles.
TEST(shading, a_glossy_dielectric_mirrors_the_studio_by_fresnel) {
    material glass;
    glass.specular = {0.65f, 0.65f, 0.65f};
    glass.shininess = 256;
    const vec3 normal{0, 0, 1}, behind{0, 0, -1};
    const vec3 head_on = shade(glass, at({0, 0, 0}, normal, normal), behind, 1, lights(1, 0));
    EXPECT_NEAR(head_on.y, 0.04f * studio_reflection(normal, 256).y, 0.002f * studio_reflection(normal, 256).y);
    const vec3 grazing_view = unit({0, -0.98f, 0.2f});  // mirrors towards the soft box above
    const vec3 grazing = shade(glass, at({0, 0, 0}, normal, grazing_view), behind, 1, lights(1, 0));
    EXPECT_GT(grazing.y, 5 * head_on.y);
    // A matte surface mirrors nothing.
    EXPECT_EQ(shade(material{}, at({0, 0, 0}, normal, grazing_view), behind, 1, lights(1, 0)).y, 0);
}

TEST(shading, a_metal_reflects_its_own_colour_and_scatters_none) {
    material metal;
    metal.metallic_roughness = true;
    metal.metallic = 1;
    metal.roughness = 1;
    const vec3 side{1, 0, 0};
    const vec3 gold{1, 0.7f, 0.3f};
    // The studio comes back in the metal's colour, deeper on a rough metal, where light
    // bounces between the facets before it leaves; a white metal sends all of it back.
    const vec3 seen = shade(metal, at(gold, side, side), -side, 1, lights(0.5f, 0));
    const vec3 studio = studio_reflection(side, 0);
    EXPECT_NEAR(seen.x, 0.5f * studio.x, 1e-3 * studio.x);
    EXPECT_LT(seen.y / seen.x, 0.7f * studio.y / studio.x);
    EXPECT_GT(seen.y / seen.x, 0.35f * studio.y / studio.x);
    EXPECT_LT(seen.z / seen.x, seen.y / seen.x);
    metal.roughness = 0;  // a mirror: one bounce, the colour as it is
    const vec3 mirror = shade(metal, at(gold, side, side), -side, 1, lights(0.5f, 0));
    EXPECT_NEAR(mirror.y / mirror.x, 0.7f * studio_reflection(side, 2000).y / studio_reflection(side, 2000).x, 0.01f);
}

TEST(shading, a_clear_coat_mirrors_the_studio_over_a_black_base) {
    material coated;
    coated.metallic_roughness = true;
    coated.roughness = 1;
    const vec3 up{0, 1, 0}, view = unit({0, 1, 0.3f});
    const float bare = shade(coated, at({0, 0, 0}, up, view), -up, 1, lights(1, 0)).y;
    coated.clearcoat = 1;
    coated.clearcoat_roughness = 0.03f;
    const float lacquered = shade(coated, at({0, 0, 0}, up, view), -up, 1, lights(1, 0)).y;
    EXPECT_GT(lacquered, bare + 0.02f);
}

// A surround of even white light: what a white surface sends back of it is what falls on it.
vec3 even_white(vec3) { return {1, 1, 1}; }
vec3 even_white_reflection(vec3, float) { return {1, 1, 1}; }

TEST(shading, white_spheres_in_an_even_white_surround_neither_gain_nor_lose_light) {
    const environment_light white{even_white, even_white_reflection};
    const render_settings surround_only = lights(1, 0);
    for (float metallic : {0.0f, 1.0f})
        for (float roughness : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            material sphere;
            sphere.metallic_roughness = true;
            sphere.metallic = metallic;
            sphere.roughness = roughness;
            // The sphere's disc as the viewer (along −Z) sees it, point by point.
            double sum = 0;
            int points = 0;
            float worst = 0;
            for (int j = 0; j < 64; ++j)
                for (int i = 0; i < 64; ++i) {
                    const float x = (i + 0.5f) / 32 - 1, y = (j + 0.5f) / 32 - 1;
                    if (x * x + y * y >= 1) continue;
                    const vec3 normal{x, y, std::sqrt(1 - x * x - y * y)};
                    const float got = shade(sphere, at({1, 1, 1}, normal, {0, 0, 1}), {0, 0, 1}, 0, surround_only, white).y;
                    sum += got, ++points;
                    if (normal.z > 0.2f) worst = std::max(worst, std::fabs(got - 1));
                }
            EXPECT_NEAR(sum / points, 1, 0.03) << "metallic " << metallic << ", roughness " << roughness;
            EXPECT_LT(worst, 0.05f) << "metallic " << metallic << ", roughness " << roughness;
        }
}

TEST(shading, black_glossy_plastic_mirrors_only_its_fresnel_share) {
    const environment_light white{even_white, even_white_reflection};
    material plastic;
    plastic.metallic_roughness = true;
    plastic.metallic = 0;
    plastic.roughness = 0.2f;
    const vec3 normal{0, 0, 1};
    const float head_on = shade(plastic, at({0, 0, 0}, normal, normal), normal, 0, lights(1, 0), white).y;
    EXPECT_NEAR(head_on, 0.04f, 0.005f);
}

TEST(shading, thin_glass_lets_through_what_it_does_not_reflect_tinted_by_its_colour) {
    const environment_light white{even_white, even_white_reflection};
    material glass;
    glass.metallic_roughness = true;
    glass.metallic = 0;
    glass.roughness = 0;
    glass.transmission = 1;
    const vec3 normal{0, 0, 1};
    vec3 through{0, 0, 0};
    const vec3 seen = shade(glass, at({1, 0.5f, 0.5f}, normal, normal), normal, 0, lights(1, 0), white, &through);
    // Head-on it mirrors about 4 % and scatters nothing; the rest passes, in its colour.
    EXPECT_NEAR(seen.y, 0.04f, 0.005f);
    EXPECT_NEAR(through.x, 0.96f, 0.01f);
    EXPECT_NEAR(through.y, 0.48f, 0.01f);
    // At a grazing angle it mirrors more and lets less through.
    vec3 grazing_through{0, 0, 0};
    shade(glass, at({1, 0.5f, 0.5f}, normal, unit({0, 0.95f, 0.1f})), normal, 0, lights(1, 0), white, &grazing_through);
    EXPECT_LT(grazing_through.x, 0.8f * through.x);
    // Half transmission: half the light not mirrored is scattered, half passes.
    glass.transmission = 0.5f;
    const vec3 half = shade(glass, at({1, 1, 1}, normal, normal), normal, 0, lights(1, 0), white, &through);
    EXPECT_NEAR(half.y, 0.04f + 0.96f * 0.5f, 0.01f);
    EXPECT_NEAR(through.y, 0.48f, 0.01f);
}

}  // namespace
}  // namespace host
