#pragma once
// A triangle ready for the raster: its corners on the raster and, at each, what shading needs.
// The corners' attributes are blended with perspective-correct weights: the screen-space
// barycentric weights scaled by each corner's q (1/z) and normalised.
#include "host/render/barycentric.h"
#include "host/render/camera_projection.h"
#include "host/render/material.h"
#include "host/render/texture.h"
#include "host/render/triangle_raster.h"

namespace host {

struct surface_corner {
    vec3 world;   // position
    vec3 normal;  // unit, world space
    vec3 colour;  // base colour, linear light
    texture_coordinate uv;
    float occlusion = 1;  // of the studio's light, 0..1
    vec3 bounce{0, 0, 0};  // light bounced off the model, over π
};

struct surface_triangle {
    float x[3], y[3], depth[3], q[3];
    const material* surface;
    surface_corner corner[3];
};

// Perspective-correct weights of the corners at raster point (sx, sy), from the screen weights
// of a point that may lie outside the triangle too (for the steps to the next sample).
inline void corner_weights(const surface_triangle& t, float sx, float sy, float out[3]) {
    float area = signed_area(t.x, t.y);
    float wa = edge_function(t.x[1], t.y[1], t.x[2], t.y[2], sx, sy) / area;
    float wb = edge_function(t.x[2], t.y[2], t.x[0], t.y[0], sx, sy) / area;
    float wc = 1 - wa - wb;
    float a = wa * t.q[0], b = wb * t.q[1], c = wc * t.q[2];
    float sum = a + b + c;
    float k = sum != 0 ? 1 / sum : 0;
    out[0] = a * k, out[1] = b * k, out[2] = c * k;
}

// One attribute of the corners blended at the weights w: blend_corners(t, w, &surface_corner::uv).
template <class T>
inline T blend_corners(const surface_triangle& t, const float w[3], T surface_corner::*attribute) {
    return blend(w, t.corner[0].*attribute, t.corner[1].*attribute, t.corner[2].*attribute);
}

}  // namespace host
