#include "host/model/vertex_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/render/vector_math.h"

namespace host {
namespace {

// A unit cube of 8 shared corners and 12 triangles, wound outwards, without normals.
triangle_mesh shared_cube() {
    triangle_mesh cube;
    for (int i = 0; i < 8; ++i) cube.positions.push_back({float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)});
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        cube.triangles.push_back({q[0], q[1], q[2]});
        cube.triangles.push_back({q[0], q[2], q[3]});
    }
    return cube;
}

vec3 face_normal(const triangle_mesh& mesh, const std::array<std::uint32_t, 3>& t) {
    return unit(cross(mesh.positions[t[1]] - mesh.positions[t[0]], mesh.positions[t[2]] - mesh.positions[t[0]]));
}

TEST(vertex_normals, a_box_without_normals_gets_its_faces_normals_at_every_corner) {
    triangle_mesh cube = shared_cube();
    cube.colours.assign(8, vec3{0.5f, 0.25f, 1});
    mend_vertex_normals(cube);
    // Each of the 8 corners sits on three faces at right angles: three vertices, one a face.
    EXPECT_EQ(cube.positions.size(), 24u);
    ASSERT_EQ(cube.normals.size(), 24u);
    ASSERT_EQ(cube.colours.size(), 24u);  // the copies carry every attribute
    for (const auto& t : cube.triangles) {
        const vec3 face = face_normal(cube, t);
        for (std::uint32_t v : t) {
            EXPECT_NEAR(dot(cube.normals[v], face), 1, 1e-5) << v;
            EXPECT_EQ(cube.colours[v].y, 0.25f);
        }
    }
}

TEST(vertex_normals, keeps_good_normals_and_replaces_zero_nan_and_missing_ones) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Two triangles side by side in the plane z = 0, one kept normal tilted on purpose.
    triangle_mesh quad;
    quad.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    quad.triangles = {{0, 1, 2}, {0, 2, 3}};
    const vec3 tilted = unit(vec3{0, 1, 1});
    quad.normals = {tilted, {0, 0, 0}, {nan, 0, 1}, {inf, 0, 0}};
    mend_vertex_normals(quad);
    ASSERT_EQ(quad.positions.size(), 4u);
    EXPECT_EQ(quad.normals[0].y, tilted.y);  // as the file gave it
    for (int v = 1; v < 4; ++v) EXPECT_NEAR(quad.normals[v].z, 1, 1e-6) << v;

    triangle_mesh missing = quad;
    missing.normals.clear();
    mend_vertex_normals(missing);
    ASSERT_EQ(missing.normals.size(), 4u);
    for (const vec3& n : missing.normals) EXPECT_NEAR(n.z, 1, 1e-6);
}

// Faces within the crease angle blend, each by its area times its angle at the corner.
TEST(vertex_normals, smooth_corners_weigh_faces_by_area_and_angle) {
    // A roof ridge at the origin: a large face tilted 20 degrees one way, a small one 20 the
    // other, sharing the vertex on the ridge; the blend leans to the large face.
    triangle_mesh roof;
    const float c = std::cos(0.349f), s = std::sin(0.349f);
    roof.positions = {{0, 0, 0}, {0, 1, 0}, {-4 * c, 0, -4 * s}, {c, 0, -s}};
    roof.triangles = {{0, 2, 1}, {0, 1, 3}};
    mend_vertex_normals(roof);
    ASSERT_EQ(roof.positions.size(), 4u);  // one direction at the ridge: no copies
    const vec3 large = face_normal(roof, roof.triangles[0]), small = face_normal(roof, roof.triangles[1]);
    const vec3 ridge = roof.normals[0];
    EXPECT_NEAR(length(ridge), 1, 1e-5);
    // Both corners at the ridge are right angles, so the weights are the areas, 4 to 1.
    const vec3 expected = unit(large * 4 + small);
    EXPECT_NEAR(dot(ridge, expected), 1, 1e-5);

    // Folded to 70 degrees each way (140 between the faces' normals): sharp, one vertex each.
    triangle_mesh folded = roof;
    folded.normals.clear();
    const float c2 = std::cos(1.22f), s2 = std::sin(1.22f);
    folded.positions = {{0, 0, 0}, {0, 1, 0}, {-c2, 0, -s2}, {c2, 0, -s2}};
    mend_vertex_normals(folded);
    EXPECT_EQ(folded.positions.size(), 6u);
    for (const auto& t : folded.triangles)
        for (std::uint32_t v : t) EXPECT_NEAR(dot(folded.normals[v], face_normal(folded, t)), 1, 1e-5);
}

// The same place under two vertex indices (a texture seam) is one corner for smoothing.
TEST(vertex_normals, a_seam_of_two_indices_at_one_position_is_smoothed_across) {
    triangle_mesh seam;
    const float c = std::cos(0.2f), s = std::sin(0.2f);
    seam.positions = {{0, 0, 0}, {0, 1, 0}, {-c, 0, -s}, {0, 0, 0}, {0, 1, 0}, {c, 0, -s}};
    seam.texture_coordinates = {{0, 0}, {0, 1}, {1, 0}, {1, 0}, {1, 1}, {0, 0}};
    seam.triangles = {{0, 1, 2}, {3, 5, 4}};
    mend_vertex_normals(seam);
    EXPECT_EQ(seam.positions.size(), 6u);
    EXPECT_NEAR(seam.normals[0].y, seam.normals[3].y, 1e-6);
    EXPECT_NEAR(seam.normals[0].x, seam.normals[3].x, 1e-6);
    EXPECT_NEAR(seam.normals[0].z, 1, 1e-6);  // straight up the ridge's bisector
}

// Where many faces meet (a fan of 200 round a shallow cone's tip, or a steep one's), the
// corners are gathered into a few directions instead of each weighing every other.
TEST(vertex_normals, a_fan_of_many_faces_is_smooth_within_the_crease_and_split_beyond_it) {
    for (float height : {0.2f, 3.0f}) {
        triangle_mesh cone;
        constexpr int sides = 200;
        cone.positions.push_back({0, 0, height});
        for (int i = 0; i < sides; ++i) {
            const float a = 2 * 3.14159265f * float(i) / sides;
            cone.positions.push_back({std::cos(a), std::sin(a), 0});
        }
        for (std::uint32_t i = 0; i < sides; ++i) cone.triangles.push_back({0, 1 + i, 1 + (i + 1) % sides});
        mend_vertex_normals(cone);
        for (const auto& t : cone.triangles) {
            const vec3 n = cone.normals[t[0]];
            EXPECT_NEAR(length(n), 1, 1e-5);
            // Every tip normal is within the crease angle of its own face.
            EXPECT_GT(dot(n, face_normal(cone, t)), std::cos(crease_degrees * 3.14159265f / 180) - 1e-4f);
            if (height < 1) {
                EXPECT_GT(n.z, 0.999f);
            }
        }
        if (height < 1) {
            EXPECT_EQ(cone.positions.size(), std::size_t(sides + 1));
        } else {
            EXPECT_GT(cone.positions.size(), std::size_t(sides + 2));  // a few directions at the tip
        }
        EXPECT_LT(cone.positions.size(), std::size_t(sides + 20));
    }
}

TEST(vertex_normals, survives_degenerate_triangles_and_bad_indices) {
    triangle_mesh odd;
    odd.positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {5, 5, 5}};
    odd.triangles = {{0, 1, 2}, {0, 1, 3}, {0, 1, 99}};  // a line, a triangle, an index out of range
    mend_vertex_normals(odd);
    for (const vec3& n : odd.normals) {
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
        EXPECT_NEAR(length(n), 1, 1e-5);
    }
    EXPECT_EQ(odd.triangles[2][2], 99u);
    EXPECT_NEAR(std::abs(odd.normals[odd.triangles[1][2]].z), 1, 1e-6);
}

}  // namespace
}  // namespace host
