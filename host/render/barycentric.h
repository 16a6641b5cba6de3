#pragma once
// Barycentric weights on the raster, and the blend of a triangle's corner attributes by them.
#include "host/render/texture.h"
#include "host/render/vector_math.h"  // the operators blend uses, declared before it

namespace host {

// Twice the signed area of a triangle: 0 when it is degenerate, its sign the winding.
inline float signed_area(const float x[3], const float y[3]) {
    return (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
}

// The edge function of the edge from (ax, ay) to (bx, by) at (sx, sy): twice the signed area
// of the triangle the edge makes with the point. For the edge opposite a corner, as the
// winding runs it, it is that corner's barycentric weight times signed_area.
// X (and Y) is float, or a vector of floats for several points at once (each lane computed
// exactly as a float would be).
template <class X, class Y = float>
inline X edge_function(float ax, float ay, float bx, float by, X sx, Y sy) {
    return (ax - sx) * (by - sy) - (ay - sy) * (bx - sx);
}

// An attribute at a point of a triangle from its values at the corners, by the point's
// weights w (summing to 1).
template <class T>
inline T blend(const float w[3], const T& a, const T& b, const T& c) {
    return a * w[0] + b * w[1] + c * w[2];
}
inline texture_coordinate blend(const float w[3], texture_coordinate a, texture_coordinate b, texture_coordinate c) {
    return {blend(w, a.u, b.u, c.u), blend(w, a.v, b.v, c.v)};
}

}  // namespace host
