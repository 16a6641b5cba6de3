/*
 * Checks the vertex stage on tiny meshes whose results can be worked out by hand: positions,
 * normals and light bounds, then the case where normals and light are both absent.
 */
#include "host/render/frame_mesh.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(frame_mesh, vertices_move_to_the_world_and_the_view_with_unit_normals_and_the_lights_bounds) {
    triangle_mesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 2, 3}, {-1, 0, 0}};
    mesh.normals = {{0, 0, 2}, {0, 3, 0}, {4, 0, 0}};
    mat4 placement = identity();
    placement.m[3][0] = 10;  // moved 10 along x
    placement.m[0][0] = 2;   // and stretched twice along x
    frame_mesh job;
    job.start(mesh, placement);
    const view_basis view{{0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    const shadow_map light = shadow_axes({0, 1, 0});
    light_bounds first, rest;
    // Two ranges with separate bounds, as slices of a frame's work would run.
    transform_vertices(job, 0, 1, view, &light, first);
    transform_vertices(job, 1, 3, view, &light, rest);
    // Stretched, then moved: 1 × 2 + 10 = 12, and below −1 × 2 + 10 = 8.
    EXPECT_EQ(job.world[1].x, 12);
    EXPECT_EQ(job.world[2].x, 8);
    EXPECT_EQ(job.view[1].z, 2);  // 5 − 3 along −z
    // If the move of 10 reached normals, this would be (10, 0, 2) before scaling to unit length,
    // and z would fall short of 1.
    EXPECT_EQ(job.normal[0].z, 1);
    EXPECT_EQ(job.normal[2].x, 1);
    // Towards the light is +y: the heights 0 and 2.
    EXPECT_EQ(first.low[2], 0);
    EXPECT_EQ(rest.high[2], 2);
}

TEST(frame_mesh, a_mesh_without_one_normal_a_vertex_has_none_and_no_light_no_bounds) {
    triangle_mesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}};
    // One normal for two positions: the counts differ, so start drops it.
    mesh.normals = {{0, 0, 1}};
    frame_mesh job;
    job.start(mesh, identity());
    EXPECT_TRUE(job.normal.empty());
    light_bounds bounds;
    transform_vertices(job, 0, 2, {{0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, nullptr, bounds);
    EXPECT_EQ(job.world[1].x, 1);
    EXPECT_EQ(bounds.low[0], INFINITY);
}

}  // namespace
}  // namespace host
