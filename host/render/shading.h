#pragma once
// Shading: the light a surface sends towards the viewer, in linear light. The distant light is
// the key, with a highlight from the material; the studio all round lights every side, dimmed
// where the model shades itself, and is mirrored by glossy surfaces in proportion to their
// Fresnel reflectance; emissive surfaces add their own light.
#include <vector>

#include "host/render/material.h"
#include "host/render/render_settings.h"
#include "host/render/vector_math.h"

namespace host {

struct model_light;

// What shading needs of one point of a surface.
struct surface_point {
    vec3 base_colour;  // linear light
    vec3 normal;       // unit, on the viewer's side
    vec3 to_viewer;    // unit
    float occlusion;   // how much of the studio's light reaches the point, 0..1
    vec3 emitted;      // light given off, linear
    // Light from the model itself: bounced onto the point (over π, as the studio's irradiance;
    // may be below 0, see model_light), and the models its reflection may show (none: the
    // studio alone).
    vec3 position{0, 0, 0};  // in the world
    vec3 bounce{0, 0, 0};
    const std::vector<const model_light*>* models = nullptr;
};

// `towards_light` is a unit vector; `light_visible` is how much of the key light reaches the
// point (0 in full shadow).
vec3 shade(const material& surface, const surface_point& point, vec3 towards_light, float light_visible,
           const render_settings& settings);

}  // namespace host
