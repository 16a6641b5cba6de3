#include "host/camera_orientation.h"

#include "host/render/vector_math.h"

namespace host {

namespace {

// Below this |cross(Y, d)| the line of sight counts as vertical.
constexpr float vertical_tolerance = 1e-6f;

// The camera frame as three orthonormal rows: right, up, and the direction to the eye.
struct camera_frame {
    vec3 right, up, to_eye;
};

camera_frame frame_for(vec3 to_eye) {
    vec3 back = unit(to_eye);
    vec3 up = default_up(back);
    return {cross(up, back), up, back};
}

}  // namespace

vec3 default_up(vec3 to_eye) {
    vec3 back = unit(to_eye);
    if (length(back) == 0) return {0, 1, 0};
    // right = Y × back, up = back × right: +Y with its part along the line of sight removed.
    vec3 right = cross(vec3{0, 1, 0}, back);
    if (length(right) < vertical_tolerance) return back.y > 0 ? vec3{0, 0, -1} : vec3{0, 0, 1};
    return unit(cross(back, unit(right)));
}

mat4 rotation_between_directions(vec3 from, vec3 to) {
    if (length(from) == 0 || length(to) == 0) return identity();
    // With the frames as the rows of A and B, A·R = B gives R = Aᵀ·B.
    camera_frame a = frame_for(from), b = frame_for(to);
    const vec3 a_rows[3] = {a.right, a.up, a.to_eye};
    const vec3 b_rows[3] = {b.right, b.up, b.to_eye};
    auto component = [](vec3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
    mat4 result = identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += double(component(a_rows[k], r)) * component(b_rows[k], c);
            result.m[r][c] = float(sum);
        }
    return result;
}

}  // namespace host
