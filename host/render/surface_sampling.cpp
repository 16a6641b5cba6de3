#include "host/render/surface_sampling.h"

#include "host/render/shading.h"

namespace host {

rgba surface_colour(const surface_triangle& t, const float w[3], float sx, float sy, float footprint) {
    vec3 colour = blend_corners(t, w, &surface_corner::colour);
    const material& m = *t.surface;
    rgba out{colour.x, colour.y, colour.z, m.base_alpha};
    if (!m.base_texture) return out;
    texture_coordinate uv = blend_corners(t, w, &surface_corner::uv);
    // The coordinates' steps to the next sample across and down, which size the footprint.
    float across[3], down[3];
    corner_weights(t, sx + footprint, sy, across);
    corner_weights(t, sx, sy + footprint, down);
    texture_coordinate uv_x = blend_corners(t, across, &surface_corner::uv);
    texture_coordinate uv_y = blend_corners(t, down, &surface_corner::uv);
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
    vec3 world = blend_corners(t, w, &surface_corner::world);
    // Interpolated normals are shorter than 1 between the corners: renormalised.
    vec3 normal = unit(blend_corners(t, w, &surface_corner::normal));
    vec3 to_viewer = frame.perspective ? unit(frame.view.eye - world) : -frame.view.forward;
    // Light the side that faces the viewer: models disagree on winding.
    if (dot(normal, to_viewer) < 0) normal = -normal;
    float visible = 1;
    if (frame.shadows && dot(normal, frame.towards_light) > 0) visible = light_visibility(*frame.shadows, world, normal);
    return shade(*t.surface, {base.r, base.g, base.b}, normal, to_viewer, frame.towards_light, visible, *frame.settings);
}

}  // namespace host
