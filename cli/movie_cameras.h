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

private:
    host_image_size frame_;
    viewer::view_cameras cameras_;
};

// A depth cell a side for this many of the frame's pixels.
constexpr int depth_cell_pixels = 8;

// Rewrites the movie at `path` (as the claim reaches it) with the cameras' item added; the error
// names the cause.
base::status add_view_cameras(const std::string& path, const viewer::view_cameras& cameras);

}  // namespace gyrolume_cli
