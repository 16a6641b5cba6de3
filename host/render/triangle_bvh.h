#pragma once
// A bounding volume hierarchy over a mesh's triangles, for casting rays at the model: boxes
// split at the median of the longer axis until a few triangles are left, each leaf's triangles
// kept beside it as a corner and two edges.
#include <array>
#include <cstdint>
#include <vector>

#include "host/render/vector_math.h"

namespace host {

struct triangle_bvh {
    struct node {
        float low[3], high[3];
        std::uint32_t first;  // a leaf's first triangle in `triangles`; an inner node's two children, first and first + 1
        std::uint32_t count;  // triangles in a leaf; 0: an inner node
    };
    struct triangle {
        vec3 corner, edge1, edge2;  // edge1 × edge2 towards the front
    };
    std::vector<node> nodes;  // the root first
    std::vector<triangle> triangles;
    // Beside each triangle, its mesh's vertex indices in the order of corner, corner + edge1 and
    // corner + edge2, and its index in the mesh's triangle list.
    std::vector<std::array<std::uint32_t, 3>> corners;
    std::vector<std::uint32_t> sources;
};

// Triangles with an index out of range or without area are left out. With vertex normals
// (one per position), each triangle's edges are ordered so that edge1 × edge2 points to the
// side its normals do, its front.
triangle_bvh build_bvh(const std::vector<vec3>& positions, const std::vector<std::array<std::uint32_t, 3>>& triangles,
                       const std::vector<vec3>& normals = {});

// Whether the ray from `origin` along the unit `direction` meets a triangle nearer than
// `max_distance`. Within `contact` of the origin, on either side of it, only a triangle's
// front counts: a ray from a point that touches a surface is stopped by it only if it heads
// into it.
bool ray_hits(const triangle_bvh& bvh, vec3 origin, vec3 direction, float contact, float max_distance);

// The nearest triangle a ray meets, with the same rule at the origin: `index` into the BVH's
// triangles, the hit's weights of edge1 and edge2, its distance, and whether the ray met
// its front.
struct ray_hit {
    std::uint32_t index;
    float u, v, distance;
    bool front;
};
bool nearest_hit(const triangle_bvh& bvh, vec3 origin, vec3 direction, float contact, float max_distance, ray_hit& hit);
// The first triangle the walk finds nearer than `max_distance` (as ray_hits, which stops there).
bool first_hit(const triangle_bvh& bvh, vec3 origin, vec3 direction, float contact, float max_distance, ray_hit& hit);

}  // namespace host
