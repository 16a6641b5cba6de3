#include "cli/movie_cameras.h"

#include "host/view_depth.h"
#include "quicktime/flatten.h"
#include "quicktime/movie_file_reader.h"

namespace gyrolume_cli {

camera_collector::camera_collector(host_image_size frame) : frame_(frame) {
    cameras_.frame_width = std::uint32_t(frame.width);
    cameras_.frame_height = std::uint32_t(frame.height);
    cameras_.depth_width = std::uint32_t((frame.width + depth_cell_pixels - 1) / depth_cell_pixels);
    cameras_.depth_height = std::uint32_t((frame.height + depth_cell_pixels - 1) / depth_cell_pixels);
}

void camera_collector::add(const host::camera_view& camera, const std::vector<host::placed_mesh>& scene) {
    viewer::view_camera view;
    view.projection = host::projection_to_pixels(camera, frame_);
    view.depth = host::seen_depths(scene, camera, frame_, int(cameras_.depth_width), int(cameras_.depth_height));
    cameras_.views.push_back(std::move(view));
}

base::status add_view_cameras(const std::string& path, const viewer::view_cameras& cameras) {
    auto movie = quicktime::read_movie_file(path);
    if (!movie) return movie.failure();
    movie->has_user_data = true;
    movie->items.push_back({viewer::view_cameras_code, viewer::write_view_cameras(cameras)});
    // The movie's samples stay in its own file, which the flattened one replaces once whole.
    quicktime::flatten_options options;
    options.scope = quicktime::reference_scope::movie_folder;
    auto flattened = quicktime::flatten_movie(*movie, path, options);
    if (!flattened) return flattened.failure();
    return std::nullopt;
}

}  // namespace gyrolume_cli
