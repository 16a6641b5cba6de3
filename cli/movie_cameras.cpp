#include "cli/movie_cameras.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "host/render/worker_pool.h"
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

camera_collector::~camera_collector() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    if (drawer_.joinable()) drawer_.join();
}

void camera_collector::add(const host::camera_view& camera, const std::vector<host::placed_mesh>& scene) {
    viewer::view_camera view;
    view.projection = host::projection_to_pixels(camera, frame_);
    {
        std::lock_guard<std::mutex> hold(lock_);
        jobs_.push_back({cameras_.views.size(), camera, scene});
        cameras_.views.push_back(std::move(view));
    }
    changed_.notify_all();
    // A run held to one thread (GYROLUME_THREADS=0, or no thread to be had) draws them when they
    // are asked for, after the last view, rather than start a thread of their own.
    if (host::worker_pool::shared().worker_count() == 0) return;
    // Started with the first view, so that a run that renders none starts no thread.
    if (!drawer_.joinable()) {
        try {
            drawer_ = std::thread([this] { draw_jobs(); });
        } catch (const std::system_error&) {
            // No thread to be had (a process limit): this one draws them when they are asked for.
        }
    }
}

void camera_collector::draw_jobs() {
    std::unique_lock<std::mutex> hold(lock_);
    while (true) {
        changed_.wait(hold, [&] { return ending_ || !jobs_.empty(); });
        if (ending_) return;  // the run is over (or stopped): what is left is not wanted
        job next = std::move(jobs_.front());
        jobs_.pop_front();
        drawing_ = true;
        hold.unlock();
        const auto start = std::chrono::steady_clock::now();
        std::vector<float> depth;
        std::exception_ptr failed;
        try {
            depth = host::seen_depths(next.scene, next.camera, frame_, int(cameras_.depth_width),
                                      int(cameras_.depth_height), true);
        } catch (...) {
            failed = std::current_exception();
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        hold.lock();
        seconds_ += took;
        if (failed && !failure_) failure_ = failed;
        cameras_.views[next.view].depth = std::move(depth);
        drawing_ = false;
        changed_.notify_all();
    }
}

const viewer::view_cameras& camera_collector::cameras() {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> hold(lock_);
    if (drawer_.joinable()) {
        changed_.wait(hold, [&] { return jobs_.empty() && !drawing_; });
        waited_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } else {
        for (; !jobs_.empty(); jobs_.pop_front())
            cameras_.views[jobs_.front().view].depth =
                    host::seen_depths(jobs_.front().scene, jobs_.front().camera, frame_, int(cameras_.depth_width),
                                      int(cameras_.depth_height));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds_ += took;
        waited_seconds_ += took;
    }
    if (failure_) std::rethrow_exception(failure_);
    return cameras_;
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
