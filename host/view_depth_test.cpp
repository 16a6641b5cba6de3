#include "host/view_depth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/render/camera_projection.h"

namespace host {
namespace {

camera_view camera_at(vec3 eye, std::int32_t mode = perspective_mode) {
    return {eye, {0, 0, 0}, {0, 1, 0}, 50, mode};
}

TEST(view_depth, the_projection_puts_a_point_where_the_renderer_does) {
    const host_image_size frame{320, 240};
    for (const camera_view& camera : {camera_at({3, 2, 10}), camera_at({-4, 6, -3}), camera_at({0, 0, 8}, parallel_mode)}) {
        const std::array<float, 16> m = projection_to_pixels(camera, frame);
        const view_basis basis = look_at(camera);
        const projection p = init_projection(camera, frame.width, frame.height);
        for (const vec3 point : {vec3{0, 0, 0}, vec3{1, -0.5f, 0.25f}, vec3{-0.7f, 0.3f, 1}}) {
            const vec3 view = basis.to_view(point);
            const screen_point expected = to_screen(view, p);
            const auto row = [&](int r) { return m[4 * r] * point.x + m[4 * r + 1] * point.y + m[4 * r + 2] * point.z + m[4 * r + 3]; };
            EXPECT_NEAR(row(0) / row(3), expected.x, 1e-3);
            EXPECT_NEAR(row(1) / row(3), expected.y, 1e-3);
            EXPECT_NEAR(row(2), view.z, 1e-4);
        }
    }
}

TEST(view_depth, each_cell_holds_the_farthest_surface_seen_and_nothing_where_none_is) {
    // Two squares facing the camera at depths 10 and 8, the nearer covering the left of the farther
    // up to 83 pixels across, within the cell of pixels 80 to 88.
    auto mesh = std::make_shared<triangle_mesh>();
    mesh->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 2}, {0.1f, -1, 2}, {0.1f, 1, 2}, {-1, 1, 2}};
    mesh->triangles = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
    const camera_view camera = camera_at({0, 0, 10});
    const host_image_size frame{160, 120};
    const std::vector<float> cells = seen_depths({{mesh, identity()}}, camera, frame, 20, 15);
    ASSERT_EQ(cells.size(), 300u);
    EXPECT_TRUE(std::isinf(cells[0]));                    // the corner: background
    EXPECT_NEAR(cells[7 * 20 + 13], 10, 1e-3);            // right of the centre: the farther square
    EXPECT_NEAR(cells[7 * 20 + 8], 8, 1e-3);              // left of it: the nearer one, which covers it
    EXPECT_NEAR(cells[7 * 20 + 10], 10, 1e-3);            // the nearer one's edge, beside which the farther one shows
    // A point of the farther square in the left half is hidden by the nearer one in front.
    const std::array<float, 16> m = projection_to_pixels(camera, frame);
    const float x = (m[0] * -0.5f + m[3]) / (m[12] * -0.5f + m[15]);
    EXPECT_LT(x, 80);
}

TEST(view_depth, a_large_frame_sampled_more_sparsely_still_sees_each_cell_of_its_surfaces) {
    // The same two squares in a frame eight times as wide, in cells of 20 pixels (a quarter as many
    // samples a pixel as in small frames): every cell the squares fill holds their depth.
    auto mesh = std::make_shared<triangle_mesh>();
    mesh->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 2}, {0.1f, -1, 2}, {0.1f, 1, 2}, {-1, 1, 2}};
    mesh->triangles = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
    const std::vector<float> cells = seen_depths({{mesh, identity()}}, camera_at({0, 0, 10}), {1280, 960}, 64, 48);
    ASSERT_EQ(cells.size(), 64u * 48u);
    EXPECT_TRUE(std::isinf(cells[0]));
    const int row = 24;
    int farther = 0, nearer = 0, empty = 0;
    for (int x = 0; x < 64; ++x) {
        const float seen = cells[std::size_t(row) * 64 + x];
        if (std::isinf(seen)) ++empty;
        else if (std::fabs(seen - 10) < 1e-3f) ++farther;
        else if (std::fabs(seen - 8) < 1e-3f) ++nearer;
    }
    EXPECT_EQ(farther + nearer + empty, 64);
    EXPECT_GT(nearer, 10);
    EXPECT_GT(farther, 3);
    EXPECT_NEAR(cells[std::size_t(row) * 64 + 40], 10, 1e-3);  // right of the centre: the farther square
    EXPECT_NEAR(cells[std::size_t(row) * 64 + 26], 8, 1e-3);   // left of it: the nearer one
}

TEST(view_depth, a_mesh_of_many_triangles_set_up_in_slices_keeps_the_nearest_of_each_sample_whichever_slice_it_is_in) {
    // Two squares facing the camera at depths 10 and 8, each drawn 5,000 times over (several
    // slices of the triangles), the nearer first and then the farther, and the other way round.
    const std::vector<vec3> positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 2}, {0.1f, -1, 2}, {0.1f, 1, 2}, {-1, 1, 2}};
    const std::vector<std::array<std::uint32_t, 3>> farther = {{0, 1, 2}, {0, 2, 3}}, nearer = {{4, 5, 6}, {4, 6, 7}};
    const camera_view camera = camera_at({0, 0, 10});
    const host_image_size frame{160, 120};
    for (const bool nearer_first : {true, false}) {
        auto mesh = std::make_shared<triangle_mesh>();
        mesh->positions = positions;
        for (const auto* part : nearer_first ? std::array{&nearer, &farther} : std::array{&farther, &nearer})
            for (int copy = 0; copy < 5000; ++copy) mesh->triangles.insert(mesh->triangles.end(), part->begin(), part->end());
        const std::vector<float> cells = seen_depths({{mesh, identity()}}, camera, frame, 20, 15);
        ASSERT_EQ(cells.size(), 300u);
        EXPECT_TRUE(std::isinf(cells[0])) << nearer_first;
        EXPECT_NEAR(cells[7 * 20 + 13], 10, 1e-3) << nearer_first;  // the farther square alone
        EXPECT_NEAR(cells[7 * 20 + 8], 8, 1e-3) << nearer_first;    // the nearer one, which covers it
    }
}

}  // namespace
}  // namespace host
