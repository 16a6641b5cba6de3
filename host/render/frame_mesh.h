#pragma once
// One mesh of a frame and its vertices moved to the world and to the view: the vertex stage's
// output, which triangle setup reads.
#include <cstddef>
#include <vector>

#include "host/render/camera_projection.h"
#include "host/render/shadow_map.h"
#include "host/render/triangle_mesh.h"

namespace host {

struct frame_mesh {
    const triangle_mesh* mesh = nullptr;
    mat4 placement;  // local to world
    std::vector<vec3> world, normal, view;  // normal: empty when the mesh has none
    const std::vector<vec3>* bounce = nullptr;  // per vertex, light bounced off the model; none: no such light

    // Sizes the vertex arrays for the mesh, keeping their memory.
    void start(const triangle_mesh& m, const mat4& local_to_world);
};

// Moves vertices [begin, end) to the world (normals too) and to the view; with `light`, also
// measures their extent as the light sees them.
void transform_vertices(frame_mesh& mesh, std::size_t begin, std::size_t end, const view_basis& view,
                        const shadow_map* light, light_bounds& bounds);

}  // namespace host
