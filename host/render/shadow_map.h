#pragma once
// Shadows of the distant light: the scene seen from the light along parallel rays, keeping for
// each texel how far towards the light the nearest surface lies. A point is lit when nothing in
// its texels lies further towards the light than itself; comparing a few texels around it and
// blending their answers softens the shadow's edges.
#include <cmath>
#include <vector>

#include "host/render/material.h"
#include "host/render/texture.h"
#include "host/render/triangle_raster.h"
#include "host/render/vector_math.h"

namespace host {

// Extents of the scene along the light's axes.
struct light_bounds {
    float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    void add(const float p[3]) {
        for (int k = 0; k < 3; ++k) low[k] = std::fmin(low[k], p[k]), high[k] = std::fmax(high[k], p[k]);
    }
    void add(const light_bounds& other) {
        add(other.low);
        add(other.high);
    }
};

struct shadow_map {
    vec3 axes[3];  // right, up, towards the light
    float origin_x = 0, origin_y = 0;
    float scale = 1;        // texels per world unit
    float texel_world = 1;  // world units per texel
    int size = 0;           // texels along each side; 0: no shadows
    std::vector<float> depth;  // along towards-the-light of the nearest surface; -infinity: none
    // Surfaces that let light through (alpha mode BLEND, thin glass) dim the light behind them:
    // drawn only when the scene has any (set before placing the map), into their own layer.
    bool translucent = false;
    std::vector<float> translucent_depth;  // of the one nearest the light; -infinity: none
    std::vector<float> transmittance;      // the share all of them let through, 0..1

    // The light's coordinates of a world point: right, up and towards the light.
    void to_light(vec3 p, float out[3]) const {
        for (int k = 0; k < 3; ++k) out[k] = dot(p, axes[k]);
    }
};

// The light's axes, for measuring bounds before the map is placed.
shadow_map shadow_axes(vec3 towards_light);
// Places a map of size × size texels over the bounds (extents along map.axes).
void place_shadow_map(shadow_map& map, const light_bounds& bounds, int size);

// A triangle as the light sees it: map x, y and depth at each corner, and for a cut-out or
// translucent surface what its alpha needs.
struct shadow_triangle {
    float x[3], y[3], depth[3];
    const material* cut_out;      // alpha-masked material, or none
    const material* translucent;  // material that lets light through, or none
    texture_coordinate uv[3];
};

// Projects the corners (world points) of a triangle of the surface onto the map and adds it,
// unless it covers no texel, or lets light through and the map keeps no such surfaces.
void add_shadow_triangle(const shadow_map& map, const vec3 world[3], const material* surface,
                         const texture_coordinate uv[3], triangle_chunk<shadow_triangle>& out);

// Clears and fills the map's rows of one band of the chunks' layout from the triangles, in any
// order (the nearest to the light wins).
void rasterize_shadow_band(shadow_map& map, const std::vector<triangle_chunk<shadow_triangle>>& chunks, int band);

// How much of the light reaches a world point with the given unit normal (turned towards the
// light): 1 lit, 0 in shadow, between at an edge or behind a surface that lets light through. The point is first moved off its surface
// along the normal, by 1.5 texels facing the light and up to 3 at a grazing angle, so that a
// surface does not shadow itself (acne) while a shadow still meets the object that casts it.
float light_visibility(const shadow_map& map, vec3 world, vec3 normal);

}  // namespace host
