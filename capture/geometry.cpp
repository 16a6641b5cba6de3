// Every operation computes in double precision and rounds to float where a value is stored
// into a vec3 or a mat4, so the host sees the same floats on every compiler.
#include "capture/geometry.h"

#include <cmath>

namespace capture {

namespace {

float stored(double value) { return static_cast<float>(value); }

}  // namespace

mat4 identity_matrix() {
    mat4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

mat4 translation_matrix(vec3 v) {
    mat4 m = identity_matrix();
    m.m[3][0] = v.x;
    m.m[3][1] = v.y;
    m.m[3][2] = v.z;
    return m;
}

vec3 normalize(vec3 v) {
    const double length = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    // A zero or not-a-number length leaves the vector as it is.
    if (!(length > 0)) return v;
    const double k = 1.0 / length;
    return {stored(k * v.x), stored(k * v.y), stored(k * v.z)};
}

float point_distance(float ax, float ay, float az, float bx, float by, float bz) {
    const double dx = stored(double(ax) - bx);
    const double dy = stored(double(ay) - by);
    const double dz = stored(double(az) - bz);
    return stored(std::sqrt(dx * dx + dy * dy + dz * dz));
}

vec3 transform_point(const mat4& m, vec3 p) {
    float out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = stored(double(p.x) * m.m[0][c] + double(p.y) * m.m[1][c] + double(p.z) * m.m[2][c] + m.m[3][c]);
    // Only m[3][3] divides; a not-a-number there counts as different from 1.
    if (!(m.m[3][3] == 1.0f)) {
        const double k = 1.0 / m.m[3][3];
        for (float& value : out) value = stored(value * k);
    }
    return {out[0], out[1], out[2]};
}

std::array<float, 4> row_times_matrix(const std::array<float, 4>& r, const mat4& m) {
    std::array<float, 4> out;
    for (int c = 0; c < 4; ++c)
        out[c] = stored(double(r[0]) * m.m[0][c] + double(r[1]) * m.m[1][c] + double(r[2]) * m.m[2][c] +
                        double(r[3]) * m.m[3][c]);
    return out;
}

mat4 matrix_product(const mat4& a, const mat4& b) {
    mat4 product;
    for (int i = 0; i < 4; ++i) {
        const std::array<float, 4> row = row_times_matrix({a.m[i][0], a.m[i][1], a.m[i][2], a.m[i][3]}, b);
        for (int c = 0; c < 4; ++c) product.m[i][c] = row[c];
    }
    return product;
}

// The rotation by the angle whose cosine and sine are c and s, right-handed about the axis,
// for row vectors: the transpose of the usual column-vector form.
mat4 axis_rotation(vec3 axis, float cos_a, float sin_a) {
    const vec3 n = normalize(axis);
    const double x = n.x, y = n.y, z = n.z, c = cos_a, s = sin_a;
    const double t = 1.0 - c;
    mat4 m{};
    m.m[0][0] = stored(x * x + (1.0 - x * x) * c);
    m.m[0][1] = stored(t * x * y + z * s);
    m.m[0][2] = stored(t * x * z - y * s);
    m.m[1][0] = stored(t * x * y - z * s);
    m.m[1][1] = stored(y * y + (1.0 - y * y) * c);
    m.m[1][2] = stored(t * y * z + x * s);
    m.m[2][0] = stored(t * x * z + y * s);
    m.m[2][1] = stored(t * y * z - x * s);
    m.m[2][2] = stored(z * z + (1.0 - z * z) * c);
    m.m[3][3] = 1.0f;
    return m;
}

// Move the pivot to the origin, turn, move it back.
mat4 pivot_rotation(vec3 pivot, vec3 axis, float angle) {
    const float c = stored(std::cos(double(angle)));
    const float s = stored(std::sin(double(angle)));
    const mat4 r = axis_rotation(axis, c, s);
    const mat4 q = matrix_product(translation_matrix({-pivot.x, -pivot.y, -pivot.z}), r);
    return matrix_product(q, translation_matrix(pivot));
}

}  // namespace capture
