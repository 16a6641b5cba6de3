// Reads a file of hotspots from arbitrary bytes and places what it holds on a small grid, with and
// without the cameras of a capture; and reads the same bytes as a capture's item of cameras. Every
// fault must come back as an error.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "viewer/hotspots.h"
#include "viewer/view_cameras.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    if (auto cameras = viewer::read_view_cameras(bytes); cameras && !cameras->views.empty())
        viewer::place_point(*cameras, 0, {0.5, -0.5, 3});
    auto spots = viewer::read_hotspots(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!spots) return 0;
    qtvr::node_grid grid;
    grid.rows = 3;
    grid.columns = 4;
    grid.end_pan = 360;
    viewer::view_cameras cameras;
    cameras.frame_width = 64;
    cameras.frame_height = 48;
    cameras.depth_width = 8;
    cameras.depth_height = 6;
    for (int view = 0; view < 12; ++view) {
        viewer::view_camera camera;
        camera.projection = {100, 0, 32, float(view), 0, -100, 24, 0, 0, 0, 1, 0, 0, 0, 1, 0};
        camera.depth.assign(48, view % 2 ? 2.0f : std::numeric_limits<float>::infinity());
        cameras.views.push_back(camera);
    }
    viewer::place_hotspots(*spots, grid, 64, 48, std::nullopt);
    viewer::place_hotspots(*spots, grid, 64, 48, cameras);
    return 0;
}
