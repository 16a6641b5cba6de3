#pragma once
// The cameras of a capture's views kept with its object movie: the module writes the movie as it
// always has, and the command line adds the one user data item of the cameras to it before it
// is put in place.
#include <memory>
#include <string>
#include <vector>

#include "host/render/rasterizer.h"
#include "base/error.h"
#include "viewer/view_cameras.h"

namespace gyrolume_cli {

// Collects each rendered view's camera as the host renders it.
class camera_collector {
public:
    explicit camera_collector(host_image_size frame);
    void add(const host::camera_view& camera, const std::vector<host::placed_mesh>& scene);
    const viewer::view_cameras& cameras() const { return cameras_; }
    // The time the depth images took so far.
    double seconds() const { return seconds_; }

private:
    host_image_size frame_;
    viewer::view_cameras cameras_;
    double seconds_ = 0;
};

// A depth cell a side for this many of the frame's pixels, or more in a large frame: at most this
// many cells across its longer side, enough to tell a part of the object from its neighbours.
constexpr int depth_cell_pixels = 8;
constexpr int most_depth_cells = 64;

// Rewrites the movie at `path` (as the claim reaches it) with the cameras' item added, and answers
// the item's size; the error names the cause.
base::result<std::size_t> add_view_cameras(const std::string& path, const viewer::view_cameras& cameras);

}  // namespace gyrolume_cli
