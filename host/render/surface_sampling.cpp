#include "host/render/surface_sampling.h"

#include "host/render/shading.h"

namespace host {

rgba surface_colour(const surface_triangle& t, const float w[3], float sx, float sy, float footprint) {
    vec3 colour = t.corner[0].colour * w[0] + t.corner[1].colour * w[1] + t.corner[2].colour * w[2];
    const material& m = *t.surface;
    rgba out{colour.x, colour.y, colour.z, m.base_alpha};
    if (!m.base_texture) return out;
    texture_coordinate uv = blend_uv(t, w);
    // The coordinates' steps to the next sample across and down, which size the footprint.
    float across[3], down[3];
    corner_weights(t, sx + footprint, sy, across);
    corner_weights(t, sx, sy + footprint, down);
    texture_coordinate uv_x = blend_uv(t, across), uv_y = blend_uv(t, down);
    float lod = texture_lod(*m.base_texture, uv_x.u - uv.u, uv_x.v - uv.v, uv_y.u - uv.u, uv_y.v - uv.v);
    rgba texel = sample_trilinear(*m.base_texture, uv, lod, m.wrap_u, m.wrap_v);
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
    rgba base = surface_colour(t, w, sx, sy, footprint);
    vec3 world = t.corner[0].world * w[0] + t.corner[1].world * w[1] + t.corner[2].world * w[2];
    // Interpolated normals are shorter than 1 between the corners: renormalised.
    vec3 normal = unit(t.corner[0].normal * w[0] + t.corner[1].normal * w[1] + t.corner[2].normal * w[2]);
    vec3 to_viewer = frame.perspective ? unit(frame.view.eye - world) : -frame.view.forward;
    // Light the side that faces the viewer: models disagree on winding.
    if (dot(normal, to_viewer) < 0) normal = -normal;
    float visible = 1;
    if (frame.shadows && dot(normal, frame.towards_light) > 0) visible = light_visibility(*frame.shadows, world, normal);
    return shade(*t.surface, {base.r, base.g, base.b}, normal, to_viewer, frame.towards_light, visible, *frame.settings);
}

}  // namespace host
