#pragma once
// From the world to the raster: look-at (the camera's orthonormal basis), then a perspective or
// parallel projection onto the supersampled raster, with clipping at the near plane between.
#include "host/render/camera_view.h"
#include "host/render/vector_math.h"

namespace host {

// The vertical extent of the view: tan(half the vertical field of view) = film_half_height / zoom,
// a 35 mm camera whose zoom is its focal length in millimetres.
constexpr float film_half_height = 12.0f;

// Look-at: an orthonormal basis with the camera at the origin looking along +forward.
struct view_basis {
    vec3 eye, right, up, forward;
    vec3 to_view(vec3 p) const {
        vec3 d = p - eye;
        return {dot(d, right), dot(d, up), dot(d, forward)};
    }
};
view_basis look_at(const camera_view& camera);

struct projection {
    bool perspective;
    float scale;  // raster units per view unit at depth 1 (perspective) or at any depth (parallel)
    float centre_x, centre_y;
    float near_z;  // the near clipping plane
};
projection init_projection(const camera_view& camera, int raster_width, int raster_height);

// A point on the raster: x, y, a depth key that grows towards the viewer and is linear in
// screen space, and q, the weight (1/z in perspective) that makes interpolation
// perspective-correct.
struct screen_point {
    float x, y, depth, q;
};
inline screen_point to_screen(vec3 view_position, const projection& p) {
    float q = p.perspective ? 1.0f / view_position.z : 1.0f;
    // The raster's y grows downwards.
    return {p.centre_x + view_position.x * q * p.scale, p.centre_y - view_position.y * q * p.scale,
            p.perspective ? q : -view_position.z, q};
}

// Clips a triangle against the near plane z = near_z (Sutherland-Hodgman with one plane): 0 to
// 4 corners, each a blend of the input corners whose weights come out in `weights`.
int clip_near(const vec3 view_positions[3], float near_z, vec3 out[4], vec3 weights[4]);

}  // namespace host
