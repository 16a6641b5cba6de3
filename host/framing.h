#pragma once
// Where the user's camera stands when none is given: in front of the model (+Z), far enough
// for its bounding sphere to fit the image at the given zoom.
#include <vector>

#include "host/rasterizer.h"

namespace host {

struct bounding_sphere {
    vec3 centre;
    float radius;
};

// Centred on the bounding box; a model of one point has radius 0.
bounding_sphere bound(const triangle_mesh& mesh);
camera_view front_camera(const bounding_sphere& sphere, float zoom, host_image_size size);

}  // namespace host
