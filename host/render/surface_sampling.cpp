#include "host/render/surface_sampling.h"

#include <cmath>

#include "host/render/shading.h"

namespace host {

namespace {

// The footprint's level of detail of a texture at the weights w, from the steps of the
// coordinates to the next sample across and down.
float footprint_lod(const surface_triangle& t, const texture& image, const float w[3], float sx, float sy, float footprint) {
    texture_coordinate uv = blend_corners(t, w, &surface_corner::uv);
    float across[3], down[3];
    corner_weights(t, sx + footprint, sy, across);
    corner_weights(t, sx, sy + footprint, down);
    texture_coordinate uv_x = blend_corners(t, across, &surface_corner::uv), uv_y = blend_corners(t, down, &surface_corner::uv);
    return texture_lod(image, uv_x.u - uv.u, uv_x.v - uv.v, uv_y.u - uv.u, uv_y.v - uv.v);
}

rgba sample_slot(const texture_slot& slot, texture_coordinate uv, float lod) {
    return sample_trilinear(*slot.image, uv, lod, slot.wrap_u, slot.wrap_v);
}

// The normal map's normal in the world: the texture's axes along the directions in which the
// triangle's texture coordinates u and v grow, made perpendicular to the interpolated normal.
vec3 mapped_normal(const surface_triangle& t, const material& m, vec3 normal, texture_coordinate uv, float lod) {
    const vec3 e1 = t.corner[1].world - t.corner[0].world, e2 = t.corner[2].world - t.corner[0].world;
    const float du1 = t.corner[1].uv.u - t.corner[0].uv.u, dv1 = t.corner[1].uv.v - t.corner[0].uv.v;
    const float du2 = t.corner[2].uv.u - t.corner[0].uv.u, dv2 = t.corner[2].uv.v - t.corner[0].uv.v;
    const float det = du1 * dv2 - du2 * dv1;
    if (!(std::fabs(det) > 1e-12f)) return normal;  // no texture directions on this triangle
    const vec3 along_u = (e1 * dv2 - e2 * dv1) * (1 / det), along_v = (e2 * du1 - e1 * du2) * (1 / det);
    const vec3 tangent = unit(along_u - normal * dot(normal, along_u));
    vec3 bitangent = cross(normal, tangent);
    if (dot(bitangent, along_v) < 0) bitangent = -bitangent;  // a mirrored texture
    const rgba texel = sample_slot(m.normal_texture, uv, lod);
    const float x = (2 * texel.r - 1) * m.normal_scale, y = (2 * texel.g - 1) * m.normal_scale, z = 2 * texel.b - 1;
    const vec3 bent = unit(tangent * x + bitangent * y + normal * std::max(z, 0.0f));
    return length(bent) > 0 ? bent : normal;
}

}  // namespace

rgba surface_colour(const surface_triangle& t, const float w[3], float sx, float sy, float footprint) {
    vec3 colour = blend_corners(t, w, &surface_corner::colour);
    const material& m = *t.surface;
    rgba out{colour.x, colour.y, colour.z, m.base_alpha};
    if (!m.base_texture) return out;
    texture_coordinate uv = blend_corners(t, w, &surface_corner::uv);
    rgba texel = sample_trilinear(*m.base_texture, uv, footprint_lod(t, *m.base_texture, w, sx, sy, footprint), m.wrap_u, m.wrap_v);
    return {out.r * texel.r, out.g * texel.g, out.b * texel.b, out.a * texel.a};
}

bool surface_present(const surface_triangle& t, float sx, float sy) {
    if (!t.surface->alpha_mask) return true;
    float w[3];
    corner_weights(t, sx, sy, w);
    return surface_colour(t, w, sx, sy, 1).a >= t.surface->alpha_cutoff;
}

vec3 shade_surface(const surface_triangle& t, float sx, float sy, float footprint, const frame_lighting& frame) {
    float w[3];
    corner_weights(t, sx, sy, w);
    const material& m = *t.surface;
    rgba base = surface_colour(t, w, sx, sy, footprint);
    vec3 world = blend_corners(t, w, &surface_corner::world);
    // Interpolated normals are shorter than 1 between the corners: renormalised.
    vec3 normal = unit(blend_corners(t, w, &surface_corner::normal));
    vec3 to_viewer = frame.perspective ? unit(frame.view.eye - world) : -frame.view.forward;
    // Light the side that faces the viewer: models disagree on winding.
    if (dot(normal, to_viewer) < 0) normal = -normal;
    surface_point point{{base.r, base.g, base.b}, normal, to_viewer,
                        blend_corners(t, w, &surface_corner::occlusion),
                        m.emissive};
    point.position = world;
    point.bounce = blend_corners(t, w, &surface_corner::bounce);
    if (frame.models && !frame.models->empty()) point.models = frame.models;
    if (m.normal_texture.image || m.occlusion_texture.image || m.emissive_texture.image) {
        const texture_coordinate uv = blend_corners(t, w, &surface_corner::uv);
        if (m.normal_texture.image) {
            const float lod = footprint_lod(t, *m.normal_texture.image, w, sx, sy, footprint);
            point.normal = mapped_normal(t, m, normal, uv, lod);
            // A bump that turns away from the viewer is seen edge-on, not from behind.
            if (dot(point.normal, to_viewer) < 0) point.normal = unit(point.normal - to_viewer * (1.01f * dot(point.normal, to_viewer)));
        }
        if (m.occlusion_texture.image) {
            const float lod = footprint_lod(t, *m.occlusion_texture.image, w, sx, sy, footprint);
            const float open = sample_slot(m.occlusion_texture, uv, lod).r;
            point.occlusion *= 1 + m.occlusion_strength * (open - 1);
        }
        if (m.emissive_texture.image) {
            const float lod = footprint_lod(t, *m.emissive_texture.image, w, sx, sy, footprint);
            const rgba glow = sample_slot(m.emissive_texture, uv, lod);
            point.emitted = {point.emitted.x * glow.r, point.emitted.y * glow.g, point.emitted.z * glow.b};
        }
    }
    float visible = 1;
    if (frame.shadows && dot(normal, frame.towards_light) > 0) visible = light_visibility(*frame.shadows, world, normal);
    return shade(m, point, frame.towards_light, visible, *frame.settings);
}

}  // namespace host
