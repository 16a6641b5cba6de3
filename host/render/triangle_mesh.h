#pragma once
// A triangle mesh as the renderer draws it: shared vertex attributes, triangles by index, and
// the materials its triangles use.
#include <array>
#include <cstdint>
#include <vector>

#include "boundary/vector_types.h"
#include "host/render/material.h"
#include "host/render/texture.h"

namespace host {

struct triangle_mesh {
    std::vector<vec3> positions;
    std::vector<vec3> normals;  // one per position, or none: each triangle is flat
    std::vector<vec3> colours;  // one per position, linear light 0..1, or none: white
    std::vector<texture_coordinate> texture_coordinates;  // one per position, or none
    // One per position: how much of the studio's light reaches it, 0..1 (ambient occlusion
    // of the mesh by itself, made once for all views), or none: all of it.
    std::vector<float> occlusion;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::vector<material> materials;              // none: one matte material for all
    std::vector<std::uint32_t> triangle_materials;  // one per triangle into materials, or none: the first
};

}  // namespace host
