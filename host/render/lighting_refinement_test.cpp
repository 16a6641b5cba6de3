/*
 * Refines a flat square of two triangles and checks the mesh that comes back, once under the
 * default budget and once under limits that stop it at once or part way. A helper builds the
 * square afresh for each test, and another gives signed triangle areas. Because the square is
 * planar and its attributes are simple functions of position, the right values at new vertices are
 * known without a stored result.
 */
#include "host/render/lighting_refinement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "host/render/vector_math.h"

namespace host {
namespace {

// A square of side 10 in two triangles, its texture coordinates its position over 10.
triangle_mesh square() {
    triangle_mesh mesh;
    mesh.positions = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    mesh.normals.assign(4, {0, 0, 1});
    mesh.colours = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (const vec3& p : mesh.positions) mesh.texture_coordinates.push_back({p.x / 10, p.y / 10});
    // Both run anticlockwise seen from +Z and share edge 0-2, the one interior edge at the start,
    // which is also where the two materials meet.
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    mesh.triangle_materials = {0, 1};
    mesh.materials.resize(2);
    return mesh;
}

// Signed, and right only for meshes in the z = 0 plane: a triangle turned over gives a negative
// area.
float area_of(const triangle_mesh& mesh, std::size_t t) {
    const auto& c = mesh.triangles[t];
    return cross(mesh.positions[c[1]] - mesh.positions[c[0]], mesh.positions[c[2]] - mesh.positions[c[0]]).z * 0.5f;
}

TEST(lighting_refinement, halves_long_edges_without_cracks_keeping_each_attribute_and_material) {
    triangle_mesh mesh = square();
    const std::size_t added = refine_for_lighting(mesh);
    EXPECT_EQ(mesh.triangles.size(), 2 + added);
    ASSERT_EQ(mesh.triangle_materials.size(), mesh.triangles.size());
    const float longest = std::sqrt(200.0f) / 32;
    float area[2] = {0, 0};
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& c = mesh.triangles[t];
        EXPECT_GT(area_of(mesh, t), 0) << t;  // the winding kept
        area[mesh.triangle_materials[t]] += area_of(mesh, t);
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t a = c[e], b = c[(e + 1) % 3];
            // Five halvings bring the sides to 10 / 32 = 0.3125 and the diagonals to about 0.442,
            // the limit itself, hence the slack for rounding.
            EXPECT_LE(length(mesh.positions[a] - mesh.positions[b]), longest * 1.0001f);
            // Smaller index first, so that neighbours running the edge in opposite directions
            // count as one.
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    }
    EXPECT_NEAR(area[0], 50, 1e-3);
    EXPECT_NEAR(area[1], 50, 1e-3);
    // Every edge inside the square is shared by the two triangles beside it: no vertex lies
    // on another triangle's edge.
    for (const auto& [edge, uses] : edges) {
        const vec3 a = mesh.positions[edge.first], b = mesh.positions[edge.second];
        const bool border = (a.x == b.x && (a.x == 0 || a.x == 10)) || (a.y == b.y && (a.y == 0 || a.y == 10));
        EXPECT_EQ(uses, border ? 1 : 2) << a.x << "," << a.y << " " << b.x << "," << b.y;
    }
    ASSERT_EQ(mesh.texture_coordinates.size(), mesh.positions.size());
    ASSERT_EQ(mesh.colours.size(), mesh.positions.size());
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        EXPECT_NEAR(mesh.texture_coordinates[v].u, mesh.positions[v].x / 10, 1e-5) << v;
        EXPECT_NEAR(mesh.normals[v].z, 1, 1e-6) << v;
    }
}

TEST(lighting_refinement, leaves_fine_meshes_and_keeps_to_its_budget) {
    triangle_mesh mesh = square();
    refinement_budget coarse;
    coarse.longest_edge = 1;  // longer than any edge
    EXPECT_EQ(refine_for_lighting(mesh, coarse), 0u);
    EXPECT_EQ(mesh.triangles.size(), 2u);
    refinement_budget small;
    small.most_added = 40;
    // The first round adds 6 triangles and the second 24, making 30; a third would add 96 and pass
    // 40, so it is not begun.
    const std::size_t added = refine_for_lighting(mesh, small);
    EXPECT_GT(added, 0u);
    EXPECT_LE(added, 40u);
    EXPECT_EQ(mesh.triangles.size(), 2 + added);
}

}  // namespace
}  // namespace host
