#include "host/render/frame_pipeline.h"

#include <gtest/gtest.h>

namespace host {
namespace {

std::vector<frame_mesh> meshes_of(const std::vector<triangle_mesh>& sources) {
    std::vector<frame_mesh> meshes(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) meshes[i].start(sources[i], identity());
    return meshes;
}

triangle_mesh mesh_with(std::size_t vertices, std::size_t triangles) {
    triangle_mesh mesh;
    mesh.positions.resize(vertices);
    mesh.triangles.resize(triangles);
    return mesh;
}

// Every item of every mesh in exactly one slice, in the meshes' order.
void expect_cover(const std::vector<mesh_slice>& slices, const std::vector<std::size_t>& sizes) {
    std::size_t mesh = 0, next = 0;
    for (const mesh_slice& s : slices) {
        while (next == sizes[mesh]) ++mesh, next = 0;
        ASSERT_EQ(s.mesh, mesh);
        ASSERT_EQ(s.begin, next);
        ASSERT_GT(s.end, s.begin);
        next = s.end;
    }
    while (mesh < sizes.size() && next == sizes[mesh]) ++mesh, next = 0;
    EXPECT_EQ(mesh, sizes.size());
}

TEST(frame_pipeline, slices_cover_every_vertex_and_triangle_in_order) {
    const std::vector<triangle_mesh> sources = {mesh_with(5000, 9000), mesh_with(10, 3), mesh_with(70000, 100000)};
    const auto meshes = meshes_of(sources);
    for (int threads : {1, 4, 15}) {
        frame_plan plan = plan_frame(meshes, threads, 0, 720, 2, 1920);
        expect_cover(plan.vertex_slices, {5000, 10, 70000});
        expect_cover(plan.triangle_slices, {9000, 3, 100000});
        // A few slices for each thread.
        EXPECT_GE(plan.triangle_slices.size(), std::size_t(threads) * 4) << threads;
    }
}

TEST(frame_pipeline, bands_span_the_rows_asked_and_the_shadow_map) {
    const std::vector<triangle_mesh> sources = {mesh_with(3, 1)};
    frame_plan plan = plan_frame(meshes_of(sources), 4, 20, 45, 3, 100);
    // Output rows 20 to 44 in bands of 8: four bands, raster rows from 60, 24 a band.
    EXPECT_EQ(plan.bands.bands, 4);
    EXPECT_EQ(plan.bands.begin(0), 60);
    EXPECT_EQ(plan.bands.begin(3), 60 + 3 * 24);
    EXPECT_EQ(plan.band_rows * 3, plan.bands.band_rows);
    // 100 texel rows in bands of 16: seven bands, the last one short.
    EXPECT_EQ(plan.shadow_bands.bands, 7);
    EXPECT_GE(plan.shadow_bands.begin(6) + plan.shadow_bands.band_rows, 100);
    EXPECT_EQ(plan_frame(meshes_of(sources), 4, 0, 8, 1, 0).shadow_bands.bands, 0);  // no shadows
}

}  // namespace
}  // namespace host
