#include "host/render/ambient_occlusion.h"

#include <algorithm>
#include <cmath>

#include "host/render/processor_count.h"
#include "host/render/triangle_bvh.h"
#include "host/render/worker_pool.h"

namespace host {

namespace {

// Normals for a mesh that has none: each vertex the area-weighted mean of its triangles'.
std::vector<vec3> face_mean_normals(const triangle_mesh& mesh) {
    std::vector<vec3> normals(mesh.positions.size(), vec3{0, 0, 0});
    for (const auto& t : mesh.triangles) {
        if (t[0] >= normals.size() || t[1] >= normals.size() || t[2] >= normals.size()) continue;
        const vec3 area = cross(mesh.positions[t[1]] - mesh.positions[t[0]], mesh.positions[t[2]] - mesh.positions[t[0]]);
        for (std::uint32_t v : t) normals[v] = normals[v] + area;
    }
    for (vec3& n : normals) n = unit(n);
    return normals;
}

// A spread of hash bits for the turn of each vertex's pattern of rays, so that neighbours'
// patterns differ and their errors do not line up.
float turn_of(std::uint32_t v) {
    v ^= v >> 16, v *= 0x7feb352du, v ^= v >> 15, v *= 0x846ca68bu, v ^= v >> 16;
    return float(v) * (6.2831853f / 4294967296.0f);
}

}  // namespace

std::size_t add_ambient_occlusion(triangle_mesh& mesh, const occlusion_budget& budget, int threads) {
    const std::size_t vertex_count = mesh.positions.size();
    mesh.occlusion.assign(vertex_count, 1.0f);
    mesh.occlusion_hits.clear();
    mesh.occlusion_hit_starts.clear();
    mesh.occlusion_rays = 0;
    mesh.occlusion_bvh.reset();
    if (vertex_count == 0 || mesh.triangles.empty()) return 0;
    const int per_vertex = int(std::min<std::size_t>(std::size_t(std::clamp(budget.most_per_vertex, 0, 1024)), budget.rays / vertex_count));
    if (per_vertex < std::max(1, budget.fewest_per_vertex)) return 0;

    vec3 low = mesh.positions[0], high = low;
    for (const vec3& p : mesh.positions) {
        if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) continue;
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const float diagonal = length(high - low);
    if (!(diagonal > 0) || !std::isfinite(diagonal)) return 0;
    const float reach = budget.reach * diagonal, lift = 1e-4f * diagonal;

    const std::vector<vec3> own = mesh.normals.size() == vertex_count ? std::vector<vec3>{} : face_mean_normals(mesh);
    const std::vector<vec3>& normals = own.empty() ? mesh.normals : own;
    const auto kept = std::make_shared<const triangle_bvh>(build_bvh(mesh.positions, mesh.triangles, normals));
    const triangle_bvh& bvh = *kept;
    // Directions over the hemisphere about +Z, spread as the cosine: a golden-angle spiral of
    // equal areas of the unit disc, lifted onto the hemisphere.
    std::vector<vec3> pattern(static_cast<std::size_t>(per_vertex));
    for (int k = 0; k < per_vertex; ++k) {
        const float r = std::sqrt((k + 0.5f) / float(per_vertex)), phi = 2.3999632f * float(k);
        pattern[std::size_t(k)] = {r * std::cos(phi), r * std::sin(phi), std::sqrt(std::max(0.0f, 1 - r * r))};
    }

    // Each vertex's hits in slots of its own, gathered in order after.
    std::vector<triangle_mesh::occlusion_hit> slots(vertex_count * std::size_t(per_vertex));
    std::vector<std::uint16_t> met(vertex_count, 0);
    constexpr std::size_t slice = 256;
    const int tasks = int((vertex_count + slice - 1) / slice);
    worker_pool::shared().run(tasks, threads > 0 ? threads : usable_processor_count(), [&](int task) {
        const std::size_t end = std::min(vertex_count, std::size_t(task + 1) * slice);
        for (std::size_t v = std::size_t(task) * slice; v < end; ++v) {
            const vec3 n = unit(normals[v]), p = mesh.positions[v];
            if (!(length(n) > 0.5f) || !std::isfinite(p.x + p.y + p.z)) continue;
            // A frame about the normal without a branch at the poles (Duff and others, 2017).
            const float sign = n.z >= 0 ? 1.0f : -1.0f, a = -1 / (sign + n.z), b = n.x * n.y * a;
            const vec3 t1{1 + sign * n.x * n.x * a, sign * b, -sign * n.x}, t2{b, sign + n.y * n.y * a, -n.y};
            const float turn = turn_of(std::uint32_t(v)), c = std::cos(turn), s = std::sin(turn);
            const vec3 origin = p + n * lift;
            int open = 0;
            triangle_mesh::occlusion_hit* slot = &slots[v * std::size_t(per_vertex)];
            for (const vec3& d : pattern) {
                const float x = d.x * c - d.y * s, y = d.x * s + d.y * c;
                // The origin is lifted off its own surface by `lift`, so that its own plane lies
                // at least that far behind; a surface the vertex touches (a neighbour's wall at
                // a joint) lies at about 0, and stops the rays that head into it.
                ray_hit hit;
                if (!first_hit(bvh, origin, unit(t1 * x + t2 * y + n * d.z), 0.5f * lift, reach, hit)) {
                    ++open;
                    continue;
                }
                // As weights of the mesh's own triangle's corners (the BVH may have turned it).
                const auto& corners = bvh.corners[hit.index];
                const std::uint32_t source = bvh.sources[hit.index];
                const bool turned = corners[1] != mesh.triangles[source][1];
                const float second = turned ? hit.v : hit.u, third = turned ? hit.u : hit.v;
                slot[met[v]++] = {source, std::uint16_t(std::lround(std::clamp(second, 0.0f, 1.0f) * 65535)),
                                  std::uint16_t(std::lround(std::clamp(third, 0.0f, 1.0f) * 65535))};
            }
            mesh.occlusion[v] = float(open) / float(per_vertex);
        }
    });
    mesh.occlusion_hit_starts.resize(vertex_count + 1);
    std::size_t total = 0;
    for (std::size_t v = 0; v < vertex_count; ++v) mesh.occlusion_hit_starts[v] = std::uint32_t(total), total += met[v];
    mesh.occlusion_hit_starts[vertex_count] = std::uint32_t(total);
    mesh.occlusion_hits.reserve(total);
    for (std::size_t v = 0; v < vertex_count; ++v)
        mesh.occlusion_hits.insert(mesh.occlusion_hits.end(), slots.begin() + std::ptrdiff_t(v * std::size_t(per_vertex)),
                                   slots.begin() + std::ptrdiff_t(v * std::size_t(per_vertex) + met[v]));
    mesh.occlusion_rays = per_vertex;
    mesh.occlusion_bvh = kept;
    return vertex_count * std::size_t(per_vertex);
}

}  // namespace host
