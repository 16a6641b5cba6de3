#include "cli/movie_cameras.h"

#include <gtest/gtest.h>

#include "host/view_depth.h"

namespace gyrolume_cli {
namespace {

// A square facing the camera, seen from around it.
std::vector<host::placed_mesh> square() {
    auto mesh = std::make_shared<host::triangle_mesh>();
    mesh->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh->triangles = {{0, 1, 2}, {0, 2, 3}};
    return {{mesh, host::identity()}};
}

host::camera_view camera_from(float x) { return {{x, 0.5f, 6}, {0, 0, 0}, {0, 1, 0}, 50, host::perspective_mode}; }

// The depth images drawn on the collector's own thread are those the worker pool draws, each
// with its own view, however far the thread lags behind the views added.
TEST(camera_collector, draws_each_views_depth_beside_the_renderer_as_the_pool_would) {
    const host_image_size frame{160, 120};
    camera_collector collector(frame);
    const std::vector<host::placed_mesh> scene = square();
    for (int view = 0; view < 40; ++view) collector.add(camera_from(-2 + 0.1f * view), scene);
    const viewer::view_cameras& cameras = collector.cameras();
    ASSERT_EQ(cameras.views.size(), 40u);
    for (int view = 0; view < 40; ++view) {
        const host::camera_view camera = camera_from(-2 + 0.1f * view);
        EXPECT_EQ(cameras.views[std::size_t(view)].projection, host::projection_to_pixels(camera, frame)) << view;
        EXPECT_EQ(cameras.views[std::size_t(view)].depth,
                  host::seen_depths(scene, camera, frame, int(cameras.depth_width), int(cameras.depth_height)))
                << view;
    }
    EXPECT_GT(collector.seconds(), 0);
}

}  // namespace
}  // namespace gyrolume_cli
