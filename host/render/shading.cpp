#include "host/render/shading.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

vec3 times(vec3 a, vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// The hemisphere light: the sky's colour above, the ground's below, blended by how far the
// normal turns up (world +Y).
vec3 hemisphere(vec3 normal, const render_settings& settings) {
    float up = 0.5f + 0.5f * normal.y;
    return (settings.ground_tint + (settings.sky_tint - settings.ground_tint) * up) * settings.ambient;
}

struct reflectance {
    vec3 diffuse;   // the share scattered evenly
    vec3 specular;  // at normal incidence, reflected as a highlight
    float exponent; // Blinn-Phong's: higher is a smaller, sharper highlight
};

reflectance reflectance_of(const material& surface, vec3 base_colour) {
    if (surface.metallic_roughness) {
        // A metal reflects its own colour and scatters none; a dielectric reflects 4 %.
        float m = surface.metallic;
        vec3 dielectric{0.04f, 0.04f, 0.04f};
        // Roughness squared is the microfacets' slope; Blinn-Phong's exponent with the same
        // highlight width is 2 / slope² − 2.
        float slope = std::max(surface.roughness * surface.roughness, 0.03f);
        return {base_colour * (1 - m), dielectric + (base_colour - dielectric) * m, 2 / (slope * slope) - 2};
    }
    return {base_colour, surface.specular, surface.shininess};
}

}  // namespace

vec3 shade(const material& surface, vec3 base_colour, vec3 normal, vec3 to_viewer, vec3 towards_light,
           float light_visible, const render_settings& settings) {
    const reflectance r = reflectance_of(surface, base_colour);
    const vec3 sky = hemisphere(normal, settings);
    const float key = settings.diffuse * light_visible * std::max(0.0f, dot(normal, towards_light));
    // The hemisphere light is broad, so its reflection is its colour times the specular share.
    vec3 colour = times(r.diffuse, sky + vec3{key, key, key}) + times(r.specular, sky);
    if (key > 0 && r.exponent > 0 && (r.specular.x > 0 || r.specular.y > 0 || r.specular.z > 0)) {
        vec3 half_way = unit(to_viewer + towards_light);
        float facing = std::max(0.0f, dot(normal, half_way));
        // Normalised so that a sharper highlight is brighter rather than only smaller.
        float highlight = (r.exponent + 8) / 8 * std::pow(facing, r.exponent);
        colour = colour + r.specular * (key * highlight);
    }
    return colour;
}

}  // namespace host
