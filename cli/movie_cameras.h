#pragma once
// The cameras of a capture's views kept with its object movie: the module writes the movie as it
// always has, and the command line adds the one user data item of the cameras to it before it
// is put in place.
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/render/rasterizer.h"
#include "base/error.h"
#include "viewer/view_cameras.h"

namespace gyrolume_cli {

// Collects each rendered view's camera as the host renders it. The depth images are drawn on a
// thread of the collector's own, beside the renderer, which keeps the worker pool busy: the
// capture's own thread goes on to the next view at once. A run without workers (held to one
// thread) draws them all after its last view, on its own thread.
class camera_collector {
public:
    explicit camera_collector(host_image_size frame);
    ~camera_collector();
    camera_collector(const camera_collector&) = delete;
    camera_collector& operator=(const camera_collector&) = delete;

    void add(const host::camera_view& camera, const std::vector<host::placed_mesh>& scene);
    // Every view's camera, once the depth images still being drawn are done; throws what drawing
    // one threw (no memory for it).
    const viewer::view_cameras& cameras();
    // The time the depth images took, and how much of it cameras() waited for.
    double seconds() const { return seconds_; }
    double waited_seconds() const { return waited_seconds_; }

private:
    struct job {
        std::size_t view;
        host::camera_view camera;
        std::vector<host::placed_mesh> scene;
    };
    void draw_jobs();

    host_image_size frame_;
    viewer::view_cameras cameras_;
    double seconds_ = 0, waited_seconds_ = 0;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<job> jobs_;
    bool drawing_ = false, ending_ = false;
    std::exception_ptr failure_;
    std::thread drawer_;
};

// A depth cell a side for this many of the frame's pixels, or more in a large frame: at most this
// many cells across its longer side, enough to tell a part of the object from its neighbours.
constexpr int depth_cell_pixels = 8;
constexpr int most_depth_cells = 64;

// Rewrites the movie at `path` (as the claim reaches it) with the cameras' item added, and answers
// the item's size; the error names the cause.
base::result<std::size_t> add_view_cameras(const std::string& path, const viewer::view_cameras& cameras);

}  // namespace gyrolume_cli
