/*
 * Turns a camera into an orthonormal basis and a raster scale, and cuts triangles at the near
 * plane. Clipping comes before to_screen, whose perspective division needs a z above zero.
 */
#include "host/render/camera_projection.h"

#include <algorithm>

namespace host {

view_basis look_at(const camera_view& camera) {
    vec3 forward = unit(camera.target - camera.eye);
    if (length(forward) == 0) forward = {0, 0, -1};
    vec3 right = unit(cross(forward, camera.up));
    // Forward runs along up here, so their cross product is zero; a world axis well away from
    // forward stands in.
    if (length(right) == 0) right = unit(cross(forward, std::fabs(forward.y) < 0.9f ? vec3{0, 1, 0} : vec3{0, 0, 1}));
    return {camera.eye, right, cross(right, forward), forward};
}

projection init_projection(const camera_view& camera, int raster_width, int raster_height) {
    float zoom = camera.zoom > 0 ? camera.zoom : 35.0f;
    float distance = length(camera.target - camera.eye);
    projection p;
    p.perspective = camera.mode == perspective_mode;
    p.centre_x = raster_width * 0.5f;
    p.centre_y = raster_height * 0.5f;
    // Half the raster height spans tan(half fov) = film_half_height / zoom at depth 1.
    float half_extent = film_half_height / zoom;
    // Without a division by depth, the extent is taken at the target's distance, so the target
    // appears as large as in perspective.
    if (!p.perspective) half_extent *= distance > 0 ? distance : 1.0f;
    p.scale = raster_height * 0.5f / half_extent;
    p.near_z = std::max(distance * 1e-3f, 1e-4f);
    return p;
}

int clip_near(const vec3 in[3], float near_z, vec3 out[4], vec3 weights[4]) {
    const vec3 corner_weights[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        bool i_in = in[i].z >= near_z, j_in = in[j].z >= near_z;
        if (i_in) {
            out[count] = in[i];
            weights[count++] = corner_weights[i];
        }
        // An edge that crosses the plane adds its cut point: depths 1, 3, 3 with near_z 2 cut two
        // edges at t = 0.5 and give 4 corners.
        if (i_in != j_in) {
            float t = (near_z - in[i].z) / (in[j].z - in[i].z);
            out[count] = in[i] + (in[j] - in[i]) * t;
            weights[count++] = corner_weights[i] + (corner_weights[j] - corner_weights[i]) * t;
        }
    }
    return count;
}

}  // namespace host
