#pragma once
// Where the user's camera stands when none is given: in front of the model (+Z), far enough
// for its bounding sphere to fit the image at the given zoom.
#include <string>
#include <vector>

#include "host/render/rasterizer.h"

namespace host {

struct bounding_sphere {
    vec3 centre;
    float radius;
};

// Centred on the bounding box; a model of one point has radius 0.
bounding_sphere bound(const triangle_mesh& mesh);
camera_view front_camera(const bounding_sphere& sphere, float zoom, host_image_size size);

// Why every view of an orbit of the camera about its target would be empty, known before any
// is rendered: sizes beyond the renderer's arithmetic, an eye at the target, or a model less
// than a pixel across from wherever the orbit takes the camera. Empty when views may show it.
std::string framing_fault(const bounding_sphere& sphere, const camera_view& camera, host_image_size size);
// "the model has a radius of R about (x, y, z), and the camera orbits D from its target (x, y, z)".
std::string describe_framing(const bounding_sphere& sphere, const camera_view& camera);

}  // namespace host
