#pragma once
// Light made once per model (ambient occlusion, light bounced off the model) is kept at its
// vertices: a large flat triangle, a floor of two, would get one value at each corner and show
// none of the shade a neighbour casts on it. So, before that light is made, every edge longer
// than a share of the model's size is halved, again and again, until none is, each edge's
// middle shared by the triangles on both its sides (no cracks between them).
#include <cstddef>
#include <vector>

#include "host/render/triangle_mesh.h"

namespace host {

struct refinement_budget {
    float longest_edge = 1.0f / 32;          // as a share of the bounding box's diagonal
    std::size_t most_added = std::size_t(1) << 17;  // triangles added at most: a round that would add more is not made
};

// The diagonal of the box round the finite points (0: none), the measure of a model's size
// that the light made once a model takes its lengths from.
float bounding_diagonal(const std::vector<vec3>& points);

// Splits the mesh's long triangles in place, every vertex attribute it has blended at the new
// vertices; answers the triangles added.
std::size_t refine_for_lighting(triangle_mesh& mesh, const refinement_budget& budget = {});

}  // namespace host
