#pragma once
// The few rotations the capture builds, over the vec3 and mat4 it shares with the host.
#include <array>

#include "boundary/vector_types.h"

namespace capture {

// The float value of pi divided by 180 in double precision, which is slightly larger than the
// double nearest to pi/180. Every angle is held in degrees and turned into radians with it.
constexpr double deg_to_rad = 0.017453293005625408;

vec3 normalize(vec3 v);
float point_distance(float ax, float ay, float az, float bx, float by, float bz);
vec3 transform_point(const mat4& m, vec3 p);
std::array<float, 4> row_times_matrix(const std::array<float, 4>& r, const mat4& m);
mat4 matrix_product(const mat4& a, const mat4& b);
mat4 axis_rotation(vec3 axis, float cos_a, float sin_a);
mat4 pivot_rotation(vec3 pivot, vec3 axis, float angle);

mat4 identity_matrix();
mat4 translation_matrix(vec3 v);

}  // namespace capture
