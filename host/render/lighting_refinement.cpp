#include "host/render/lighting_refinement.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "host/render/vector_math.h"

namespace host {

namespace {


std::uint64_t edge_key(std::uint32_t a, std::uint32_t b) {
    return a < b ? (std::uint64_t(a) << 32 | b) : (std::uint64_t(b) << 32 | a);
}

// The middle of edge (a, b) as a new vertex, once for the edge.
struct middles {
    triangle_mesh& mesh;
    std::unordered_map<std::uint64_t, std::uint32_t> made;

    std::uint32_t of(std::uint32_t a, std::uint32_t b) {
        const auto [at, fresh] = made.try_emplace(edge_key(a, b), std::uint32_t(mesh.positions.size()));
        if (!fresh) return at->second;
        const std::size_t n = mesh.positions.size();
        // Blended in the same order from either side, so that both sides' middles are one point.
        if (a > b) std::swap(a, b);
        mesh.positions.push_back((mesh.positions[a] + mesh.positions[b]) * 0.5f);
        if (mesh.normals.size() == n) {
            const vec3 sum = mesh.normals[a] + mesh.normals[b];
            mesh.normals.push_back(length(sum) > 0 ? unit(sum) : mesh.normals[a]);
        }
        if (mesh.colours.size() == n) mesh.colours.push_back((mesh.colours[a] + mesh.colours[b]) * 0.5f);
        if (mesh.texture_coordinates.size() == n) {
            const texture_coordinate s = mesh.texture_coordinates[a], t = mesh.texture_coordinates[b];
            mesh.texture_coordinates.push_back({(s.u + t.u) * 0.5f, (s.v + t.v) * 0.5f});
        }
        if (mesh.occlusion.size() == n) mesh.occlusion.push_back((mesh.occlusion[a] + mesh.occlusion[b]) * 0.5f);
        return at->second;
    }
};

// An edge by where its two ends are, the same from either end.
struct edge_place {
    std::array<std::uint32_t, 6> bits;
    bool operator==(const edge_place& other) const { return bits == other.bits; }
};
struct edge_place_hash {
    std::size_t operator()(const edge_place& e) const {
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint32_t b : e.bits) h = (h ^ b) * 1099511628211ull;
        return std::size_t(h);
    }
};
edge_place place_of(vec3 a, vec3 b) {
    std::array<std::uint32_t, 3> x, y;
    std::memcpy(x.data(), &a, sizeof(float) * 3);
    std::memcpy(y.data(), &b, sizeof(float) * 3);
    if (y < x) std::swap(x, y);
    return {{x[0], x[1], x[2], y[0], y[1], y[2]}};
}

}  // namespace

float bounding_diagonal(const std::vector<vec3>& positions) {
    bool any = false;
    vec3 low{0, 0, 0}, high{0, 0, 0};
    for (const vec3& p : positions) {
        if (!std::isfinite(p.x + p.y + p.z)) continue;
        if (!any) low = high = p, any = true;
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    return any ? length(high - low) : 0;
}

std::size_t refine_for_lighting(triangle_mesh& mesh, const refinement_budget& budget) {
    const float longest = budget.longest_edge * bounding_diagonal(mesh.positions);
    if (!(longest > 0) || !std::isfinite(longest)) return 0;
    const float longest_squared = longest * longest;
    // Twice the area of a right triangle whose legs are the longest edge kept.
    const float large_area = longest_squared;
    auto too_long = [&](std::uint32_t a, std::uint32_t b) {
        const vec3 d = mesh.positions[a] - mesh.positions[b];
        return dot(d, d) > longest_squared;
    };
    std::size_t added = 0;
    // What the occlusion's rays met names triangles that are about to change.
    mesh.occlusion_hits.clear();
    mesh.occlusion_hit_starts.clear();
    mesh.occlusion_rays = 0;
    mesh.occlusion_bvh.reset();
    while (true) {
        // Which edges of which triangles to halve, and what that adds.
        const std::size_t count = mesh.triangles.size();
        std::vector<std::uint8_t> marks(count, 0);
        std::size_t adding = 0;
        // A long edge of a large triangle is halved, in every triangle that has it (found by
        // where its ends are, so that the sides of a sharp edge, which have vertices of their
        // own, agree); a sliver's long edges are left whole, as its light varies little across.
        auto valid = [&](const std::array<std::uint32_t, 3>& c) {
            return c[0] < mesh.positions.size() && c[1] < mesh.positions.size() && c[2] < mesh.positions.size();
        };
        std::unordered_set<edge_place, edge_place_hash> halved;
        for (std::size_t t = 0; t < count; ++t) {
            const auto& c = mesh.triangles[t];
            if (!valid(c)) continue;
            const vec3 p0 = mesh.positions[c[0]], p1 = mesh.positions[c[1]], p2 = mesh.positions[c[2]];
            if (!(length(cross(p1 - p0, p2 - p0)) > large_area)) continue;
            for (int e = 0; e < 3; ++e)
                if (too_long(c[e], c[(e + 1) % 3])) halved.insert(place_of(mesh.positions[c[e]], mesh.positions[c[(e + 1) % 3]]));
        }
        for (std::size_t t = 0; t < count; ++t) {
            const auto& c = mesh.triangles[t];
            if (!valid(c) || halved.empty()) continue;
            for (int e = 0; e < 3; ++e)
                if (too_long(c[e], c[(e + 1) % 3]) && halved.count(place_of(mesh.positions[c[e]], mesh.positions[c[(e + 1) % 3]])))
                    marks[t] |= std::uint8_t(1 << e);
            const int halved = (marks[t] & 1) + (marks[t] >> 1 & 1) + (marks[t] >> 2 & 1);
            adding += std::size_t(halved);
        }
        if (adding == 0 || added + adding > budget.most_added) return added;
        const bool materials = mesh.triangle_materials.size() == count;
        middles middle{mesh, {}};
        std::vector<std::array<std::uint32_t, 3>> triangles;
        std::vector<std::uint32_t> triangle_materials;
        triangles.reserve(count + adding);
        auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::size_t from) {
            triangles.push_back({a, b, c});
            if (materials) triangle_materials.push_back(mesh.triangle_materials[from]);
        };
        for (std::size_t t = 0; t < count; ++t) {
            const auto c = mesh.triangles[t];
            const int m = marks[t];
            if (m == 0) {
                add(c[0], c[1], c[2], t);
                continue;
            }
            // Turned so that the first halved edge, in the triangle's order, runs from a to b.
            int first = (m & 1) ? 0 : (m & 2) ? 1 : 2;
            if (m == 5) first = 2;  // edges c→a and a→b: the run of two starts at c→a
            const std::uint32_t a = c[first], b = c[(first + 1) % 3], d = c[(first + 2) % 3];
            const int turned = ((m >> first) | (m << (3 - first))) & 7;  // bit 0: a→b, 1: b→d, 2: d→a
            const std::uint32_t ab = middle.of(a, b);
            if (turned == 1) {
                add(a, ab, d, t), add(ab, b, d, t);
            } else if (turned == 3) {
                const std::uint32_t bd = middle.of(b, d);
                add(ab, b, bd, t), add(a, ab, bd, t), add(a, bd, d, t);
            } else {
                const std::uint32_t bd = middle.of(b, d), da = middle.of(d, a);
                add(a, ab, da, t), add(ab, b, bd, t), add(da, bd, d, t), add(ab, bd, da, t);
            }
        }
        added += triangles.size() - count;
        mesh.triangles = std::move(triangles);
        if (materials) mesh.triangle_materials = std::move(triangle_materials);
    }
}

}  // namespace host
