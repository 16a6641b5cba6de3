#pragma once
// A triangle mesh as the renderer draws it: shared vertex attributes, triangles by index, and
// the materials its triangles use.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "boundary/vector_types.h"
#include "host/render/material.h"
#include "host/render/texture.h"

namespace host {

struct triangle_bvh;

struct triangle_mesh {
    std::vector<vec3> positions;
    std::vector<vec3> normals;  // one per position, or none: each triangle is flat
    std::vector<vec3> colours;  // one per position, linear light 0..1, or none: white
    std::vector<texture_coordinate> texture_coordinates;  // one per position, or none
    // One per position: how much of the studio's light reaches it, 0..1 (ambient occlusion
    // of the mesh by itself, made once for all views), or none: all of it.
    std::vector<float> occlusion;
    // What the occlusion's rays met, kept for the light the model's parts send on
    // (host/render/model_light.h): vertex v's hits are occlusion_hits[occlusion_hit_starts[v]]
    // up to occlusion_hit_starts[v + 1], of occlusion_rays cast from each vertex.
    struct occlusion_hit {
        std::uint32_t triangle;  // into triangles
        std::uint16_t u, v;      // the hit's weights of the triangle's second and third corners, over 65535
    };
    std::vector<occlusion_hit> occlusion_hits;
    std::vector<std::uint32_t> occlusion_hit_starts;  // one per position and one more, or none
    int occlusion_rays = 0;
    std::shared_ptr<const triangle_bvh> occlusion_bvh;  // the occlusion's rays were cast against, or none
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::vector<material> materials;              // none: one matte material for all
    std::vector<std::uint32_t> triangle_materials;  // one per triangle into materials, or none: the first
};

}  // namespace host
