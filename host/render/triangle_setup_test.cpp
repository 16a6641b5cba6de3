/*
 * Follows a single triangle through assembly, clipping and projection, and shadow setup, with
 * results small enough to work out by hand. The fixture fills in the world and view positions
 * itself, so the expected numbers do not depend on a camera transform. Each test assembles first,
 * then passes the result on to a chunk started with one band over all its rows.
 */
#include "host/render/triangle_setup.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// One triangle in the view's plane z = depth (the view looks along +z here), its corners'
// attributes told apart.
struct one_triangle {
    // The job refers to this mesh, so a test that changes the mesh after construction changes what
    // assembly reads.
    triangle_mesh mesh;
    frame_mesh job;
    explicit one_triangle(float z0 = 5, float z1 = 5, float z2 = 5, bool normals = true) {
        mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        if (normals) mesh.normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
        mesh.colours = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        mesh.texture_coordinates = {{0, 0}, {1, 0}, {0, 1}};
        // The second triangle names vertex 3, which does not exist, for the refusal test.
        mesh.triangles = {{0, 1, 2}, {0, 1, 3}};
        job.start(mesh, identity());
        job.world = mesh.positions;
        job.normal = mesh.normals;
        // Set by hand and not derived from the world corners: only the depths vary between tests.
        job.view = {{-1, -1, z0}, {1, -1, z1}, {-1, 1, z2}};
    }
};

TEST(triangle_setup, assembly_gathers_each_corner_and_refuses_a_missing_vertex) {
    one_triangle t;
    assembled_triangle a;
    ASSERT_TRUE(assemble_triangle(t.job, 0, a));
    EXPECT_EQ(a.corner[1].world.x, 1);
    EXPECT_EQ(a.corner[1].normal.y, 1);
    EXPECT_EQ(a.corner[2].colour.z, 1);
    EXPECT_EQ(a.corner[2].uv.v, 1);
    EXPECT_EQ(a.view[1].x, 1);
    EXPECT_FALSE(a.surface->alpha_mask);  // the matte default
    EXPECT_FALSE(assemble_triangle(t.job, 1, a));  // index 3 of 3 vertices
}

TEST(triangle_setup, assembly_without_normals_or_colours_gives_a_flat_white_face) {
    one_triangle t(5, 5, 5, false);
    t.mesh.colours.clear();
    t.mesh.texture_coordinates.clear();
    assembled_triangle a;
    ASSERT_TRUE(assemble_triangle(t.job, 0, a));
    for (const surface_corner& c : a.corner) {
        EXPECT_EQ(c.normal.z, 1);  // (1,0,0) × (0,1,0)
        EXPECT_EQ(c.colour.x + c.colour.y + c.colour.z, 3);
        EXPECT_EQ(c.uv.u, 0);
    }
}

// Centre (50, 50), scale 10 and near plane z = 0.5, on 100 × 100 samples.
const raster_target raster{{true, 10, 50, 50, 0.5f}, 100, 100};

TEST(triangle_setup, a_triangle_before_the_near_plane_is_projected_whole) {
    one_triangle t;
    assembled_triangle a;
    assemble_triangle(t.job, 0, a);
    triangle_chunk<surface_triangle> chunk;
    chunk.start({0, 100, 1});
    clip_and_project(a, raster, chunk);
    ASSERT_EQ(chunk.triangles.size(), 1u);
    const surface_triangle& s = chunk.triangles[0];
    // x = 50 + view x / z · 10; the raster's y grows downwards.
    EXPECT_FLOAT_EQ(s.x[1], 52);
    // View y = 1 at z = 5: 50 − 1 / 5 · 10 = 48.
    EXPECT_FLOAT_EQ(s.y[2], 48);
    // The reciprocal of the view depth, 1 / 5.
    EXPECT_FLOAT_EQ(s.q[0], 0.2f);
    EXPECT_EQ(s.corner[2].colour.z, 1);
    EXPECT_EQ(s.corner[1].uv.u, 1);
}

TEST(triangle_setup, a_triangle_through_the_near_plane_becomes_two_with_blended_corners) {
    // Corner 0 behind the near plane (z 0.5): cut where it meets corners 1 and 2 at z = 0.5.
    one_triangle t(-1.5f, 2.5f, 2.5f);
    assembled_triangle a;
    assemble_triangle(t.job, 0, a);
    triangle_chunk<surface_triangle> chunk;
    chunk.start({0, 100, 1});
    clip_and_project(a, raster, chunk);
    // One corner cut off leaves a polygon of four corners, hence a fan of two.
    ASSERT_EQ(chunk.triangles.size(), 2u);
    // Half way from corner 0 to corner 1: colour and texture coordinate half of each.
    bool found = false;
    // Searched by colour, so the test does not rely on the order in which clipping returns the
    // corners. The cut lies at (0.5 + 1.5) / (2.5 + 1.5) = 1/2 of the edge.
    for (const surface_triangle& s : chunk.triangles)
        for (const surface_corner& c : s.corner)
            if (std::fabs(c.colour.x - 0.5f) < 1e-6f && std::fabs(c.colour.y - 0.5f) < 1e-6f) {
                found = true;
                EXPECT_NEAR(c.uv.u, 0.5f, 1e-6f);
                EXPECT_NEAR(c.world.x, 0.5f, 1e-6f);
            }
    EXPECT_TRUE(found);
}

TEST(triangle_setup, triangles_behind_the_camera_or_off_the_raster_are_dropped) {
    triangle_chunk<surface_triangle> chunk;
    chunk.start({0, 100, 1});
    // All three depths are below the near plane, so clipping leaves nothing to project.
    one_triangle behind(-1, -2, -3);
    assembled_triangle a;
    assemble_triangle(behind.job, 0, a);
    clip_and_project(a, raster, chunk);
    one_triangle aside;
    // Projects to x = 50 + 999 / 5 · 10 = 2048 and beyond, far right of the 100 columns, so the
    // coverage check drops it.
    for (vec3& v : aside.job.view) v.x += 1000;
    assemble_triangle(aside.job, 0, a);
    clip_and_project(a, raster, chunk);
    EXPECT_TRUE(chunk.triangles.empty());
}

TEST(triangle_setup, the_shadow_triangle_is_the_world_triangle_as_the_light_sees_it) {
    one_triangle t;
    assembled_triangle a;
    assemble_triangle(t.job, 0, a);
    shadow_map light = shadow_axes({0, 0, 1});  // looking down -z: x and y as they are
    light_bounds bounds;
    // The map is fitted to the same points the job holds as world corners. Axes come first, then
    // the bounds measured along them, then the placement, and only then can a triangle be set up.
    for (const vec3& p : t.mesh.positions) {
        float l[3];
        light.to_light(p, l);
        bounds.add(l);
    }
    place_shadow_map(light, bounds, 34);
    triangle_chunk<shadow_triangle> chunk;
    chunk.start({0, 34, 1});
    set_up_shadow_triangle(a, light, chunk);
    ASSERT_EQ(chunk.triangles.size(), 1u);
    const shadow_triangle& s = chunk.triangles[0];
    // 32 texels over the unit extent, a texel of margin: corners 32 texels apart.
    EXPECT_NEAR(std::fabs(s.x[1] - s.x[0]) + std::fabs(s.y[1] - s.y[0]), 32, 1e-3);
    EXPECT_NEAR(std::fabs(s.x[2] - s.x[0]) + std::fabs(s.y[2] - s.y[0]), 32, 1e-3);
    EXPECT_FLOAT_EQ(s.depth[0], 0);
    EXPECT_EQ(s.cut_out, nullptr);  // not alpha-masked
}

}  // namespace
}  // namespace host
