#pragma once
// Shading: the light a surface sends towards the viewer, in linear light. The distant light is
// the key, with a microfacet highlight; the studio all round lights every side, dimmed where
// the model shades itself, and is mirrored by glossy surfaces as much as a microfacet surface
// of their roughness reflects an even surround (a split-sum table), taken from what the surface
// scatters, so that neither a metal nor a dielectric sends back more or less than falls on it.
// Emissive surfaces add their own light.
#include <vector>

#include "host/render/material.h"
#include "host/render/render_settings.h"
#include "host/render/vector_math.h"

namespace host {

struct model_light;
struct reflection_memo;

// What shading needs of one point of a surface. The textures' answers at the point multiply
// the material's factors (1: no texture).
struct surface_point {
    vec3 base_colour;  // linear light
    vec3 normal;       // unit, on the viewer's side
    vec3 to_viewer;    // unit
    float occlusion;   // how much of the studio's light reaches the point, 0..1
    vec3 emitted;      // light given off, linear
    float metallic = 1, roughness = 1;
    float specular = 1;              // a dielectric's reflectance, head-on and grazing
    vec3 specular_colour{1, 1, 1};   // and head-on, per channel
    // The surface's own (interpolated) normal, on the viewer's side, where a normal map bends
    // `normal` away from it; none: the normal. Reflections are not looked for behind it.
    vec3 shape_normal{0, 0, 0};
    float clearcoat = 1, clearcoat_roughness = 1;
    vec3 coat_normal{0, 0, 0};  // unit; none: the normal
    float transmission = 1;
    // Light from the model itself: bounced onto the point (over π, as the studio's irradiance;
    // may be below 0, see model_light), and the models its reflection may show (none: the
    // light all round alone).
    vec3 position{0, 0, 0};  // in the world
    vec3 bounce{0, 0, 0};
    const std::vector<const model_light*>* models = nullptr;
    // What the other samples of its pixel on the same surface (`reflecting`, its material) found
    // along their reflections; none: its own rays.
    reflection_memo* reflections = nullptr;
    const void* reflecting = nullptr;
};

// The light all round: what a matte surface facing each way gathers (over π), and what a
// glossy one mirrors along a direction, blurred as a Phong lobe of the exponent.
struct environment_light {
    vec3 (*irradiance)(vec3 normal);
    vec3 (*reflection)(vec3 direction, float exponent);
};
// The studio's (host/render/studio_environment.h).
const environment_light& studio_light();

// `towards_light` is a unit vector; `light_visible` is how much of the key light reaches the
// point (0 in full shadow). A surface of thin glass lets what lies behind it through, times
// `transmitted` (when asked for; none for other surfaces).
vec3 shade(const material& surface, const surface_point& point, vec3 towards_light, float light_visible,
           const render_settings& settings, const environment_light& around = studio_light(),
           vec3* transmitted = nullptr);

// The Phong exponent whose highlight is as wide as a microfacet roughness's, and the other way
// round (for a material given by a specular colour and shininess).
float exponent_of_roughness(float roughness);
float roughness_of_exponent(float exponent);

}  // namespace host
