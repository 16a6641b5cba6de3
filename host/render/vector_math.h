#pragma once
// The host's own small vector algebra over the shared vec3 and mat4 layout: row vectors, so
// p' = p·M, and a product A·B acts as A first, then B. Kept apart from the module's geometry
// so that the host checks the module instead of sharing its arithmetic.
#include <cmath>

#include "boundary/vector_types.h"

namespace host {

inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator-(vec3 a) { return {-a.x, -a.y, -a.z}; }
inline vec3 operator*(vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline vec3 operator*(float k, vec3 a) { return a * k; }
inline float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(vec3 a, vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(vec3 a) { return std::sqrt(dot(a, a)); }
// The zero vector stays zero.
inline vec3 unit(vec3 a) {
    float len = length(a);
    return len > 0 ? a * (1.0f / len) : a;
}

inline mat4 identity() {
    mat4 result{};
    for (int i = 0; i < 4; ++i) result.m[i][i] = 1;
    return result;
}

// p·M with the homogeneous divide by the fourth column.
inline vec3 apply_to_point(const mat4& m, vec3 p) {
    float out[4];
    for (int c = 0; c < 4; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    if (out[3] != 1 && out[3] != 0) return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    return {out[0], out[1], out[2]};
}

// A direction ignores the translation row.
inline vec3 apply_to_direction(const mat4& m, vec3 d) {
    return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0],
            d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
            d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]};
}

// A·B in double precision: apply A, then B.
inline mat4 multiply(const mat4& a, const mat4& b) {
    mat4 result{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += double(a.m[r][k]) * b.m[k][c];
            result.m[r][c] = float(sum);
        }
    return result;
}

}  // namespace host
