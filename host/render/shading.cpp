#include "host/render/shading.h"

#include <algorithm>
#include <cmath>

#include "host/render/brdf_table.h"
#include "host/render/model_light.h"
#include "host/render/studio_environment.h"

namespace host {

namespace {

constexpr float pi = 3.14159265358979f;

vec3 times(vec3 a, vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
vec3 splat(float k) { return {k, k, k}; }
float unit_range(float v) { return std::clamp(v, 0.0f, 1.0f); }

// How a point reflects: the share it scatters evenly, and a microfacet lobe of a roughness
// that reflects f0 head-on rising to f90 at grazing angles. A material of a specular colour and
// shininess keeps its own highlight of the key light, a Blinn-Phong one of that colour.
struct reflectance {
    vec3 diffuse;
    vec3 f0, f90;  // both zero: no mirror image
    float roughness;
    float exponent;   // of the studio's reflection
    vec3 phong;       // the Blinn-Phong highlight's strength; zero: the microfacet one
};

bool any(vec3 v) { return v.x > 0 || v.y > 0 || v.z > 0; }

reflectance reflectance_of(const material& surface, const surface_point& point) {
    const vec3 base = point.base_colour;
    if (surface.metallic_roughness) {
        // A metal reflects its own colour and scatters none.
        const float m = unit_range(surface.metallic * point.metallic);
        const float r = unit_range(surface.roughness * point.roughness);
        const float specular = unit_range(point.specular);
        const vec3 c = point.specular_colour;
        const vec3 dielectric{std::min(surface.dielectric_reflectance.x * c.x, 1.0f) * specular,
                              std::min(surface.dielectric_reflectance.y * c.y, 1.0f) * specular,
                              std::min(surface.dielectric_reflectance.z * c.z, 1.0f) * specular};
        const vec3 f0 = dielectric + (base - dielectric) * m;
        const vec3 f90 = splat(surface.grazing_reflectance * specular + (1 - surface.grazing_reflectance * specular) * m);
        return {base * (1 - m), f0, f90, r, exponent_of_roughness(r), {0, 0, 0}};
    }
    // A specular colour and shininess: what the surface mirrors is a dielectric's share, as
    // glass and plastic do.
    const bool glossy = surface.shininess > 0 && any(surface.specular);
    if (!glossy) return {base, {0, 0, 0}, {0, 0, 0}, 1, 0, {0, 0, 0}};
    return {base, splat(0.04f), splat(1), roughness_of_exponent(surface.shininess), surface.shininess, surface.specular};
}

// What a microfacet lobe reflects of an even surround, multiple scattering between the facets
// included (which a single bounce loses on rough surfaces), per channel.
vec3 reflected_share(vec3 f0, vec3 f90, float facing, float roughness) {
    const brdf_scale_bias sb = environment_brdf(facing, roughness);
    const float single = sb.scale + sb.bias, lost = 1 - single;
    auto channel = [&](float a, float b) {
        const float once = a * sb.scale + b * sb.bias;
        const float mean = a + (1 - a) / 21;  // Schlick's Fresnel averaged over the hemisphere
        return once + once * mean / (1 - lost * mean) * lost;
    };
    return {channel(f0.x, f90.x), channel(f0.y, f90.y), channel(f0.z, f90.z)};
}

// The key light's microfacet highlight, as the matte term counts the light (a white matte
// surface facing the key sends back `key`): π times the reflection's distribution, visibility
// and Fresnel, times the cosine.
vec3 microfacet_highlight(vec3 f0, vec3 f90, float roughness, vec3 n, vec3 v, vec3 l) {
    const float n_l = dot(n, l), n_v = std::max(dot(n, v), 1e-4f);
    if (n_l <= 0) return {0, 0, 0};
    const vec3 h = unit(v + l);
    const float n_h = std::max(dot(n, h), 0.0f), v_h = std::max(dot(v, h), 0.0f);
    const float a = std::max(roughness * roughness, least_brdf_width), a2 = a * a;
    const float d = n_h * n_h * (a2 - 1) + 1;
    const float distribution = a2 / (pi * d * d);
    const float visibility = 0.5f / (n_l * std::sqrt(n_v * n_v * (1 - a2) + a2) + n_v * std::sqrt(n_l * n_l * (1 - a2) + a2));
    const float g = 1 - v_h, g5 = g * g * g * g * g;
    const vec3 fresnel = f0 + (f90 - f0) * g5;
    return fresnel * (pi * distribution * visibility * n_l);
}

// Normalised so that a sharper highlight is brighter rather than only smaller.
float phong_highlight(float exponent, vec3 normal, vec3 half_way) {
    float facing = std::max(0.0f, dot(normal, half_way));
    return (exponent + 8) / 8 * std::pow(facing, exponent);
}

const vec3 coat_reflectance{0.04f, 0.04f, 0.04f};  // a lacquer's, head-on

// What a surface mirrors along `mirrored` of the light all round, dimmed by `studio` where the
// model shades itself, and the model's own parts where its reflection meets them; `share` is
// how much it mirrors.
vec3 mirror_image(const surface_point& point, const environment_light& around, vec3 mirrored, float exponent, vec3 share,
                  float studio) {
    const vec3 around_alone = studio > 0 ? around.reflection(mirrored, exponent) * studio : vec3{0, 0, 0};
    if (!point.models) return around_alone;
    const vec3 side = length(point.shape_normal) > 0 ? point.shape_normal : point.normal;
    const reflection_answer seen = reflect_models(*point.models, point.position, side, mirrored, exponent,
                                                  std::max({share.x, share.y, share.z}), around.reflection, point.reflections, point.reflecting);
    return seen.weight > 0 ? around_alone + (seen.traced - around_alone) * seen.weight : around_alone;
}

}  // namespace

float exponent_of_roughness(float roughness) {
    // Blinn-Phong's exponent with the highlight width of a microfacet roughness: its slope is
    // roughness², and 2 / slope² − 2 has the same width.
    float slope = std::max(roughness * roughness, least_brdf_width);
    return 2 / (slope * slope) - 2;
}

float roughness_of_exponent(float exponent) { return std::sqrt(std::sqrt(2 / (std::max(exponent, 0.0f) + 2))); }

const environment_light& studio_light() {
    static const environment_light studio{studio_irradiance, studio_reflection};
    return studio;
}

vec3 shade(const material& surface, const surface_point& point, vec3 towards_light, float light_visible,
           const render_settings& settings, const environment_light& around, vec3* transmitted) {
    const reflectance r = reflectance_of(surface, point);
    const vec3 n = point.normal, v = point.to_viewer;
    const float facing = std::max(dot(n, v), 0.0f);
    const float studio = settings.environment * point.occlusion;
    const float key = settings.diffuse * light_visible;
    const float key_facing = key * std::max(0.0f, dot(n, towards_light));
    const vec3 mirrored = n * (2 * facing) - v;  // the direction the viewer sees reflected

    vec3 scattered = studio > 0 ? around.irradiance(n) * studio : vec3{0, 0, 0};
    scattered = scattered + splat(key_facing) + point.bounce;
    scattered = {std::max(scattered.x, 0.0f), std::max(scattered.y, 0.0f), std::max(scattered.z, 0.0f)};
    vec3 diffuse = r.diffuse;
    vec3 colour{0, 0, 0};
    const bool mirrors = any(r.f0) || any(r.f90);
    vec3 reflected{0, 0, 0};
    if (mirrors) {
        reflected = reflected_share(r.f0, r.f90, facing, r.roughness);
        // What is mirrored is not scattered.
        diffuse = times(diffuse, vec3{1, 1, 1} - reflected);
        colour = times(reflected, mirror_image(point, around, mirrored, r.exponent, reflected, studio));
    }
    const float through = surface.transmission > 0 ? unit_range(surface.transmission * point.transmission) : 0;
    colour = colour + times(diffuse, scattered) * (1 - through);
    if (transmitted) *transmitted = times(point.base_colour, vec3{1, 1, 1} - reflected) * through;
    if (key_facing > 0) {
        if (any(r.phong)) {
            colour = colour + r.phong * (key_facing * phong_highlight(r.exponent, n, unit(v + towards_light)));
        } else if (mirrors) {
            colour = colour + microfacet_highlight(r.f0, r.f90, r.roughness, n, v, towards_light) * key;
        }
    }

    const float coat = surface.clearcoat > 0 ? unit_range(surface.clearcoat * point.clearcoat) : 0;
    if (coat > 0) {
        // A lacquer over it all: it mirrors a dielectric's share and lets the rest through.
        const vec3 nc = length(point.coat_normal) > 0 ? point.coat_normal : n;
        const float coat_facing = std::max(dot(nc, v), 0.0f);
        const float coat_roughness = unit_range(surface.clearcoat_roughness * point.clearcoat_roughness);
        const vec3 share = reflected_share(coat_reflectance, splat(1), coat_facing, coat_roughness) * coat;
        colour = times(colour, vec3{1, 1, 1} - share);
        if (transmitted) *transmitted = times(*transmitted, vec3{1, 1, 1} - share);
        colour = colour + times(share, mirror_image(point, around, nc * (2 * coat_facing) - v, exponent_of_roughness(coat_roughness),
                                                    share, studio));
        if (key > 0) colour = colour + microfacet_highlight(coat_reflectance, splat(1), coat_roughness, nc, v, towards_light) * (coat * key);
    }
    return colour + point.emitted;
}

}  // namespace host
