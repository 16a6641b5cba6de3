#pragma once
// Where the rig's cameras stand for each view, worked out here from the orbit's definition
// (straight above the pivot, tilted about X by whole rows, then turned about Y by columns),
// and the images the host renders from there.
#include <cstdint>
#include <vector>

#include "host/render/rasterizer.h"

namespace capture_test {

struct orbit {
    vec3 pivot;
    float distance;
    double row_step_deg, column_step_deg;
    float zoom;
};

// offset_deg: the stereo offset about Z through the pivot, applied before the tilt and turn.
host::camera_view rig_camera(const orbit& o, double row, double column, double offset_deg = 0);

// The default scene rendered by the host's renderer with its default settings.
std::vector<std::uint8_t> render_default_scene(const host::camera_view& camera, vec3 towards_light, int width,
                                               int height);

// Mean absolute difference per byte.
double mean_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

// The left (half 0) or right (half 1) half of a side-by-side frame.
std::vector<std::uint8_t> half_of(const std::vector<std::uint8_t>& frame, int frame_width, int height, int half);

vec3 rotate_x(vec3 p, double deg);
vec3 rotate_y(vec3 p, double deg);
vec3 rotate_z(vec3 p, double deg);

}  // namespace capture_test
