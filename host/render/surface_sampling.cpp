/*
 * Evaluates a triangle at one raster point by turning the point into perspective-correct corner
 * weights, blending the corner attributes with them and sampling the material's textures at the
 * blended coordinates. Texture filtering needs the coordinates at two neighbouring points too, so
 * these are worked out once and shared by every texture read at the point. Full shading gathers
 * the results in a surface_point and hands it to shade; the base colour and alpha can also be had
 * alone, which is how masked surfaces are tested. No state is kept here: the reflection memo
 * belongs to the caller and is only passed on.
 */
#include "host/render/surface_sampling.h"

#include <cmath>

#include "host/render/model_light.h"
#include "host/render/shading.h"
#include "host/render/studio_environment.h"

namespace host {

namespace {

// The texture coordinates at a raster point and at the next sample across and down: what a
// texture's footprint there is made from.
struct coordinates_around {
    texture_coordinate at, across, down;
};

// w must be the weights at (sx, sy) itself. The neighbours get weights of their own, so
// perspective foreshortening shows in the differences; they may fall outside the triangle, which
// corner_weights allows. With footprint 2, a point at sx = 3 is compared with one at sx = 5.
coordinates_around coordinates_at(const surface_triangle& t, const float w[3], float sx, float sy, float footprint) {
    float across[3], down[3];
    corner_weights(t, sx + footprint, sy, across);
    corner_weights(t, sx, sy + footprint, down);
    return {blend_corners(t, w, &surface_corner::uv), blend_corners(t, across, &surface_corner::uv),
            blend_corners(t, down, &surface_corner::uv)};
}

// A texture laid by its transform, filtered over the footprint.
rgba sample_placed(const texture& image, const uv_transform& transform, texture_wrap wrap_u, texture_wrap wrap_v,
                   const coordinates_around& c) {
    // All three points are transformed before they are subtracted, so the transform's scale and
    // rotation reach the footprint while its offset cancels out.
    const texture_coordinate at = placed(transform, c.at), across = placed(transform, c.across), down = placed(transform, c.down);
    return sample_footprint(image, at, {across.u - at.u, across.v - at.v, down.u - at.u, down.v - at.v}, wrap_u, wrap_v);
}

// The slot's image is dereferenced unchecked: callers test it first.
rgba sample_slot(const texture_slot& slot, const coordinates_around& c) {
    return sample_placed(*slot.image, slot.transform, slot.wrap_u, slot.wrap_v, c);
}

// Exact comparison is enough, as a difference only costs a second sample.
bool same_place(const uv_transform& a, const uv_transform& b) {
    return a.offset_u == b.offset_u && a.offset_v == b.offset_v && a.rotation == b.rotation && a.scale_u == b.scale_u &&
           a.scale_v == b.scale_v;
}

float channel(const rgba& texel, int which) {
    switch (which) {
        case 0: return texel.r;
        case 1: return texel.g;
        case 2: return texel.b;
        default: return texel.a;
    }
}

// A normal texture's normal in the world: the texture's axes along the directions in which the
// triangle's texture coordinates u and v grow, made perpendicular to the interpolated normal.
vec3 mapped_normal(const surface_triangle& t, const texture_slot& slot, float scale, vec3 normal, const coordinates_around& c) {
    // Solves for the world directions of u and v from two edges and their coordinate differences.
    // With du1 = 1, dv1 = 0, du2 = 0 and dv2 = 1, det is 1 and the directions are simply e1 and
    // e2.
    const vec3 e1 = t.corner[1].world - t.corner[0].world, e2 = t.corner[2].world - t.corner[0].world;
    const float du1 = t.corner[1].uv.u - t.corner[0].uv.u, dv1 = t.corner[1].uv.v - t.corner[0].uv.v;
    const float du2 = t.corner[2].uv.u - t.corner[0].uv.u, dv2 = t.corner[2].uv.v - t.corner[0].uv.v;
    const float det = du1 * dv2 - du2 * dv1;
    // Written as a negation so that a NaN determinant also leaves the normal unbent.
    if (!(std::fabs(det) > 1e-12f)) return normal;  // no texture directions on this triangle
    const vec3 along_u = (e1 * dv2 - e2 * dv1) * (1 / det), along_v = (e2 * du1 - e1 * du2) * (1 / det);
    const vec3 tangent = unit(along_u - normal * dot(normal, along_u));
    // The cross product fixes only one handedness; the sign of along_v decides which way v really
    // grows.
    vec3 bitangent = cross(normal, tangent);
    if (dot(bitangent, along_v) < 0) bitangent = -bitangent;  // a mirrored texture
    const rgba texel = sample_slot(slot, c);
    // Texels in 0..1 become -1..1, so 0.5 means no tilt. The scale applies to the tilt alone, and
    // z is held at 0 or more below so that the result never points behind the interpolated normal.
    const float x = (2 * texel.r - 1) * scale, y = (2 * texel.g - 1) * scale, z = 2 * texel.b - 1;
    const vec3 bent = unit(tangent * x + bitangent * y + normal * std::max(z, 0.0f));
    // A zero or NaN length fails this test and falls back to the interpolated normal.
    return length(bent) > 0 ? bent : normal;
}

// A bump that turns away from the viewer is seen edge-on, not from behind.
vec3 facing_viewer(vec3 normal, vec3 to_viewer) {
    // Taking off slightly more than the whole backward part leaves the normal just on the viewer's
    // side: away = -0.2 becomes +0.002 before renormalising, for a unit to_viewer.
    const float away = dot(normal, to_viewer);
    return away < 0 ? unit(normal - to_viewer * (1.01f * away)) : normal;
}

// around is read only when the material has a base texture, so it may be null otherwise.
rgba base_colour(const surface_triangle& t, const float w[3], const coordinates_around* around) {
    vec3 colour = blend_corners(t, w, &surface_corner::colour);
    const material& m = *t.surface;
    rgba out{colour.x, colour.y, colour.z, m.base_alpha};
    if (!m.base_texture) return out;
    const rgba texel = sample_placed(*m.base_texture, m.base_transform, m.wrap_u, m.wrap_v, *around);
    return {out.r * texel.r, out.g * texel.g, out.b * texel.b, out.a * texel.a};
}

}  // namespace

rgba surface_colour(const surface_triangle& t, const float w[3], float sx, float sy, float footprint) {
    if (!t.surface->base_texture) return base_colour(t, w, nullptr);
    const coordinates_around around = coordinates_at(t, w, sx, sy, footprint);
    return base_colour(t, w, &around);
}

// The alpha is filtered over one raster sample, and an alpha equal to the cutoff counts as
// present. Unmasked materials return before any weights are computed.
bool surface_present(const surface_triangle& t, float sx, float sy) {
    if (!t.surface->alpha_mask) return true;
    float w[3];
    corner_weights(t, sx, sy, w);
    return surface_colour(t, w, sx, sy, 1).a >= t.surface->alpha_cutoff;
}

vec3 shade_surface(const surface_triangle& t, float sx, float sy, float footprint, const frame_lighting& frame,
                   vec3* transmitted, reflection_memo* reflections) {
    float w[3];
    corner_weights(t, sx, sy, w);
    const material& m = *t.surface;
    // Every slot sampled below has to be listed here: one left out would, on a material with no
    // other texture, be skipped along with the whole textured block.
    const bool textured = m.base_texture || m.normal_texture.image || m.occlusion_texture.image || m.emissive_texture.image ||
                          m.metallic_texture.image || m.roughness_texture.image || m.clearcoat_texture.image ||
                          m.clearcoat_roughness_texture.image || m.clearcoat_normal_texture.image || m.transmission_texture.image ||
                          m.specular_texture.image || m.specular_colour_texture.image;
    coordinates_around around{};
    if (textured) around = coordinates_at(t, w, sx, sy, footprint);
    const rgba base = base_colour(t, w, &around);
    vec3 world = blend_corners(t, w, &surface_corner::world);
    // Interpolated normals are shorter than 1 between the corners: renormalised.
    vec3 normal = unit(blend_corners(t, w, &surface_corner::normal));
    // In perspective the direction differs from point to point; in a parallel view it is the same
    // everywhere.
    vec3 to_viewer = frame.perspective ? unit(frame.view.eye - world) : -frame.view.forward;
    // Light the side that faces the viewer: models disagree on winding.
    if (dot(normal, to_viewer) < 0) normal = -normal;
    surface_point point{{base.r, base.g, base.b}, normal, to_viewer, blend_corners(t, w, &surface_corner::occlusion), m.emissive};
    point.position = world;
    point.bounce = blend_corners(t, w, &surface_corner::bounce);
    // The models, the memo and the reflecting material are set together, and only when there are
    // models to reflect.
    if (frame.models && !frame.models->empty()) point.models = frame.models, point.reflections = reflections, point.reflecting = t.surface;
    if (textured) {
        if (m.normal_texture.image) {
            point.normal = facing_viewer(mapped_normal(t, m.normal_texture, m.normal_scale, normal, around), to_viewer);
            // The unbent normal is kept beside the bent one.
            point.shape_normal = normal;
        }
        if (m.occlusion_texture.image) {
            const float open = sample_slot(m.occlusion_texture, around).r;
            // Strength fades the texture's effect: strength 0.5 with a texel of 0.4 gives a factor
            // of 0.7, which multiplies the corners' own occlusion.
            point.occlusion *= 1 + m.occlusion_strength * (open - 1);
        }
        if (m.emissive_texture.image) {
            const rgba glow = sample_slot(m.emissive_texture, around);
            point.emitted = {point.emitted.x * glow.r, point.emitted.y * glow.g, point.emitted.z * glow.b};
        }
        if (m.metallic_roughness) {
            rgba metal{1, 1, 1, 1};
            if (m.metallic_texture.image) {
                metal = sample_slot(m.metallic_texture, around);
                point.metallic = channel(metal, m.metallic_channel);
            }
            // glTF's one texture of both is sampled once.
            const texture_slot& rough = m.roughness_texture;
            // The earlier texel is reused only if image and placement both match. Without a
            // metallic image the test fails, so the white placeholder is never read as roughness.
            if (rough.image)
                point.roughness = channel(rough.image == m.metallic_texture.image && same_place(rough.transform, m.metallic_texture.transform)
                                              ? metal
                                              : sample_slot(rough, around),
                                          m.roughness_channel);
            if (m.specular_texture.image) point.specular = sample_slot(m.specular_texture, around).a;
            if (m.specular_colour_texture.image) {
                const rgba c = sample_slot(m.specular_colour_texture, around);
                point.specular_colour = {c.r, c.g, c.b};
            }
        }
        if (m.clearcoat > 0) {
            if (m.clearcoat_texture.image) point.clearcoat = sample_slot(m.clearcoat_texture, around).r;
            if (m.clearcoat_roughness_texture.image) point.clearcoat_roughness = sample_slot(m.clearcoat_roughness_texture, around).g;
            // The coat starts again from the interpolated normal, so bumps of the base layer do
            // not carry over into it.
            if (m.clearcoat_normal_texture.image)
                point.coat_normal =
                    facing_viewer(mapped_normal(t, m.clearcoat_normal_texture, m.clearcoat_normal_scale, normal, around), to_viewer);
        }
        if (m.transmission > 0 && m.transmission_texture.image) point.transmission = sample_slot(m.transmission_texture, around).r;
    }
    float visible = 1;
    // The shadow lookup uses the interpolated normal, not the bumped one, and is skipped where
    // that normal faces away from the light.
    if (frame.shadows && dot(normal, frame.towards_light) > 0) visible = light_visibility(*frame.shadows, world, normal);
    return shade(m, point, frame.towards_light, visible, *frame.settings, studio_light(), transmitted);
}

vec3 seen_through(const surface_triangle& t, float sx, float sy, const frame_lighting& frame) {
    float w[3];
    corner_weights(t, sx, sy, w);
    const vec3 world = blend_corners(t, w, &surface_corner::world);
    vec3 normal = unit(blend_corners(t, w, &surface_corner::normal));
    const vec3 to_viewer = frame.perspective ? unit(frame.view.eye - world) : -frame.view.forward;
    if (dot(normal, to_viewer) < 0) normal = -normal;
    const material& m = *t.surface;
    // Roughness comes from the material's factor alone, with no texture read; materials without
    // metallic_roughness count as perfectly smooth.
    const float exponent = exponent_of_roughness(m.metallic_roughness ? std::clamp(m.roughness, 0.0f, 1.0f) : 0.0f);
    const float studio = frame.settings->environment;
    // The ray goes on unbent here, and the studio's light is scaled by the environment setting.
    if (!frame.models || frame.models->empty()) return studio_reflection(-to_viewer, exponent) * studio;
    return refract_through_models(*frame.models, m, world, normal, to_viewer, exponent);
}

}  // namespace host
