/*
 * Works out reference views for comparison with captured frames. rig_camera turns a grid position
 * into a camera by chaining the three axis rotations, render_default_scene draws the scene from
 * such a camera into packed RGB bytes, and half_of and mean_difference cut and compare buffers of
 * that layout.
 */
#include "tests/capture_end_to_end/expected_views.h"

#include <cmath>
#include <cstdlib>

#include "host/render/ambient_occlusion.h"
#include "host/render/lighting_refinement.h"
#include "host/default_scene.h"
#include "host/render/vector_math.h"

namespace capture_test {

namespace {
constexpr double radians_per_degree = 3.14159265358979323846 / 180;
}

// Right-hand turns as row vectors turn: about Z a point above the axis moves towards -X.
vec3 rotate_x(vec3 p, double deg) {
    double c = std::cos(deg * radians_per_degree), s = std::sin(deg * radians_per_degree);
    // Computed in double and narrowed to float only here; 90 degrees takes +Y to +Z.
    return {p.x, float(p.y * c - p.z * s), float(p.y * s + p.z * c)};
}
vec3 rotate_y(vec3 p, double deg) {
    double c = std::cos(deg * radians_per_degree), s = std::sin(deg * radians_per_degree);
    return {float(p.x * c + p.z * s), p.y, float(-p.x * s + p.z * c)};
}
vec3 rotate_z(vec3 p, double deg) {
    double c = std::cos(deg * radians_per_degree), s = std::sin(deg * radians_per_degree);
    return {float(p.x * c - p.y * s), float(p.x * s + p.y * c), p.z};
}

host::camera_view rig_camera(const orbit& o, double row, double column, double offset_deg) {
    auto place = [&](vec3 v) {
        // The order matters, as these rotations don't commute. With a row angle of 90 and no
        // column or offset, the position (0, d, 0) becomes (0, 0, d) and the up vector (0, 0, -1)
        // becomes (0, 1, 0), so up stays perpendicular to the line of sight.
        return rotate_y(rotate_x(rotate_z(v, offset_deg), row * o.row_step_deg), column * o.column_step_deg);
    };
    // Above the pivot a camera has the back (-Z) at the top of its image.
    return {host::operator+(o.pivot, place({0, o.distance, 0})), o.pivot, place({0, 0, -1}), o.zoom,
            host::perspective_mode};
}

std::vector<std::uint8_t> render_default_scene(const host::camera_view& camera, vec3 towards_light, int width,
                                               int height) {
    // As the capture command makes it: refined for its light, with its ambient occlusion.
    static const auto scene = [] {
        // Built on the first call and reused by later ones, whatever their camera or light.
        auto made = host::make_default_scene();
        host::refine_for_lighting(*made);
        host::add_ambient_occlusion(*made);
        return made;
    }();
    host::render_settings settings;
    host::image_buffer image(width, height, settings.background);
    host::render_meshes({{scene, host::identity()}}, camera, towards_light, settings, image, 0, height);
    return host::to_rgb8(image);
}

double mean_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Far above 255, the largest real mean, so buffers that can't be compared never look close.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / a.size();
}

std::vector<std::uint8_t> half_of(const std::vector<std::uint8_t>& frame, int frame_width, int height, int half) {
    int w = frame_width / 2;
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(w) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Three bytes a pixel: with frame_width 8, half 1 and y 2, the row starts at (16 + 4) * 3
        // = 60 and 12 bytes are copied. An odd width loses its last column.
        auto row = frame.begin() + (std::size_t(y) * frame_width + std::size_t(half) * w) * 3;
        out.insert(out.end(), row, row + std::size_t(w) * 3);
    }
    return out;
}

}  // namespace capture_test
