/*
 * Moves a mesh's vertices to world and view space. The start call must come first, as it sizes the
 * arrays; transform_vertices then fills one range of them per call, so calls on disjoint ranges
 * can run on several threads.
 */
#include "host/render/frame_mesh.h"

namespace host {

void frame_mesh::start(const triangle_mesh& m, const mat4& local_to_world) {
    mesh = &m;
    bounce = nullptr;
    placement = local_to_world;
    const std::size_t n = m.positions.size();
    world.resize(n);
    view.resize(n);
    // Unless there is one normal per position the array stays empty, which transform_vertices
    // takes as having no normals to move.
    normal.resize(m.normals.size() == n ? n : 0);
}

void transform_vertices(frame_mesh& job, std::size_t begin, std::size_t end, const view_basis& view,
                        const shadow_map* light, light_bounds& bounds_out) {
    const triangle_mesh& mesh = *job.mesh;
    const bool normals = !job.normal.empty();
    light_bounds bounds;  // written once at the end: other threads write the neighbouring slots
    for (std::size_t v = begin; v < end; ++v) {
        vec3 world = apply_to_point(job.placement, mesh.positions[v]);
        job.world[v] = world;
        job.view[v] = view.to_view(world);
        if (normals) job.normal[v] = unit(apply_to_direction(job.placement, mesh.normals[v]));
        if (light) {
            float p[3];
            light->to_light(world, p);
            bounds.add(p);
        }
    }
    bounds_out = bounds;
}

}  // namespace host
