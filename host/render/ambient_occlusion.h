#pragma once
// Ambient occlusion of a mesh by itself, once for all views (the model does not change while
// the camera turns round it): at each vertex, the share of rays leaving over its hemisphere,
// spread as the cosine spreads the light a surface gathers, that meet no triangle of the mesh
// within a reach; where surfaces meet or fold in, fewer escape, and the studio's light there
// is dimmed by that share.
#include <cstddef>

#include "host/render/triangle_mesh.h"

namespace host {

// What the occlusion may cost: the rays for the whole mesh, shared out over its vertices up to
// the most per vertex; a mesh with so many vertices that each would get fewer than the fewest
// gets none (it stays open), so that the cost never exceeds the budget.
struct occlusion_budget {
    std::size_t rays = std::size_t(1) << 21;
    int most_per_vertex = 32, fewest_per_vertex = 6;
    float reach = 0.1f;  // how far a ray looks, as a share of the mesh's bounding box diagonal
};

// Fills mesh.occlusion (one per position, 0..1), and what the rays met (mesh.occlusion_hits);
// the work is shared over `threads` (0: every usable processor). Returns the rays cast.
std::size_t add_ambient_occlusion(triangle_mesh& mesh, const occlusion_budget& budget = {}, int threads = 0);

}  // namespace host
