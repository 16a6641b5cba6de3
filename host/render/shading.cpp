#include "host/render/shading.h"

#include <algorithm>
#include <cmath>

#include "host/render/model_light.h"
#include "host/render/studio_environment.h"

namespace host {

namespace {

vec3 times(vec3 a, vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// Blinn-Phong's exponent with the highlight width of a microfacet roughness: its slope is
// roughness², and 2 / slope² − 2 has the same width.
float exponent_of_roughness(float roughness) {
    float slope = std::max(roughness * roughness, 0.03f);
    return 2 / (slope * slope) - 2;
}

struct reflectance {
    vec3 diffuse;     // the share scattered evenly
    vec3 normal;      // reflected at normal incidence: Fresnel's F0 (none: no mirror image)
    vec3 highlight;   // the key light's highlight's strength
    float exponent;   // Blinn-Phong's: higher is a smaller, sharper highlight and reflection
};

const vec3 dielectric{0.04f, 0.04f, 0.04f};  // what glass, plastic and lacquer reflect head-on

reflectance reflectance_of(const material& surface, vec3 base_colour) {
    if (surface.metallic_roughness) {
        // A metal reflects its own colour and scatters none; a dielectric reflects 4 %.
        float m = surface.metallic;
        vec3 f0 = dielectric + (base_colour - dielectric) * m;
        return {base_colour * (1 - m), f0, f0, exponent_of_roughness(surface.roughness)};
    }
    // A specular colour and shininess: the colour is the highlight's strength; what the surface
    // mirrors is a dielectric's share, as glass and plastic do.
    const bool glossy = surface.shininess > 0 && (surface.specular.x > 0 || surface.specular.y > 0 || surface.specular.z > 0);
    return {base_colour, glossy ? dielectric : vec3{0, 0, 0}, surface.specular, surface.shininess};
}

// Schlick's Fresnel term: the reflectance rises from f0 head-on towards 1 at grazing angles,
// less so on a rough surface, whose blurred reflection a sharp rise would overstate.
vec3 fresnel(vec3 f0, float facing, float exponent) {
    float grazing = 1 - std::clamp(facing, 0.0f, 1.0f);
    float g2 = grazing * grazing;
    float rise = g2 * g2 * grazing * std::clamp(std::log2(std::max(exponent, 1.0f)) / 8, 0.0f, 1.0f);
    return f0 + (vec3{1, 1, 1} - f0) * rise;
}

// Normalised so that a sharper highlight is brighter rather than only smaller.
float highlight(float exponent, vec3 normal, vec3 half_way) {
    float facing = std::max(0.0f, dot(normal, half_way));
    return (exponent + 8) / 8 * std::pow(facing, exponent);
}

bool any(vec3 v) { return v.x > 0 || v.y > 0 || v.z > 0; }

// What a surface mirrors along `mirrored`: the studio, dimmed where the model shades itself,
// and the model's own parts where its reflection meets them.
vec3 mirror_image(const surface_point& point, vec3 mirrored, float exponent, vec3 f, float studio) {
    const vec3 studio_alone = studio > 0 ? studio_reflection(mirrored, exponent) * studio : vec3{0, 0, 0};
    if (!point.models) return studio_alone;
    const reflection_answer seen =
        reflect_models(*point.models, point.position, point.normal, mirrored, exponent, std::max({f.x, f.y, f.z}));
    return seen.weight > 0 ? studio_alone + (seen.traced - studio_alone) * seen.weight : studio_alone;
}

}  // namespace

vec3 shade(const material& surface, const surface_point& point, vec3 towards_light, float light_visible,
           const render_settings& settings) {
    const reflectance r = reflectance_of(surface, point.base_colour);
    const vec3 n = point.normal, v = point.to_viewer;
    const float facing = dot(n, v);
    const float studio = settings.environment * point.occlusion;
    const float key = settings.diffuse * light_visible * std::max(0.0f, dot(n, towards_light));
    const vec3 mirrored = n * (2 * facing) - v;  // the direction the viewer sees reflected
    const bool lit = key > 0;
    const vec3 half_way = lit ? unit(v + towards_light) : vec3{0, 0, 0};

    vec3 scattered = studio > 0 ? studio_irradiance(n) * studio : vec3{0, 0, 0};
    scattered = scattered + vec3{key, key, key} + point.bounce;
    scattered = {std::max(scattered.x, 0.0f), std::max(scattered.y, 0.0f), std::max(scattered.z, 0.0f)};
    vec3 colour = times(r.diffuse, scattered);
    if (any(r.normal)) {
        const vec3 f = fresnel(r.normal, facing, r.exponent);
        // What is mirrored is not scattered.
        colour = times(colour, vec3{1, 1, 1} - f);
        colour = colour + times(f, mirror_image(point, mirrored, r.exponent, f, studio));
    }
    if (lit && r.exponent > 0 && any(r.highlight)) colour = colour + r.highlight * (key * highlight(r.exponent, n, half_way));

    if (surface.clearcoat > 0) {
        // A lacquer over it all: it mirrors a dielectric's share and lets the rest through.
        const float coat_exponent = exponent_of_roughness(surface.clearcoat_roughness);
        const vec3 f = fresnel(dielectric, facing, coat_exponent) * surface.clearcoat;
        colour = times(colour, vec3{1, 1, 1} - f);
        colour = colour + times(f, mirror_image(point, mirrored, coat_exponent, f, studio));
        if (lit) colour = colour + dielectric * (surface.clearcoat * key * highlight(coat_exponent, n, half_way));
    }
    return colour + point.emitted;
}

}  // namespace host
