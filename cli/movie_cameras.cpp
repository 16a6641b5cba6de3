#include "cli/movie_cameras.h"

#include <algorithm>
#include <chrono>

#include "host/view_depth.h"
#include "quicktime/flatten.h"
#include "quicktime/movie_file_reader.h"

namespace gyrolume_cli {

camera_collector::camera_collector(host_image_size frame) : frame_(frame) {
    cameras_.frame_width = std::uint32_t(frame.width);
    cameras_.frame_height = std::uint32_t(frame.height);
    const int longer = std::max(frame.width, frame.height);
    const int cell = std::max(depth_cell_pixels, (longer + most_depth_cells - 1) / most_depth_cells);
    cameras_.depth_width = std::uint32_t((frame.width + cell - 1) / cell);
    cameras_.depth_height = std::uint32_t((frame.height + cell - 1) / cell);
}

void camera_collector::add(const host::camera_view& camera, const std::vector<host::placed_mesh>& scene) {
    const auto start = std::chrono::steady_clock::now();
    viewer::view_camera view;
    view.projection = host::projection_to_pixels(camera, frame_);
    view.depth = host::seen_depths(scene, camera, frame_, int(cameras_.depth_width), int(cameras_.depth_height));
    cameras_.views.push_back(std::move(view));
    seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

base::result<std::size_t> add_view_cameras(const std::string& path, const viewer::view_cameras& cameras) {
    auto movie = quicktime::read_movie_file(path);
    if (!movie) return movie.failure();
    movie->has_user_data = true;
    movie->items.push_back({viewer::view_cameras_code, viewer::write_view_cameras(cameras)});
    const std::size_t bytes = movie->items.back().payload.size();
    // The movie's samples stay in its own file, which the flattened one replaces once whole.
    quicktime::flatten_options options;
    options.scope = quicktime::reference_scope::movie_folder;
    auto flattened = quicktime::flatten_movie(*movie, path, options);
    if (!flattened) return flattened.failure();
    return bytes;
}

}  // namespace gyrolume_cli
