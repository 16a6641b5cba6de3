#pragma once
// Rasterization: which sample centres of a band of raster rows a triangle covers, from its edge
// functions over its bounding box clipped to the band.
#include <algorithm>
#include <cmath>

namespace host {

// Calls visit(x, y, wa, wb, wc) for each sample (x, y) in [0, width) × [y0, y1) whose centre
// lies inside the triangle or on its edges, with the barycentric weights of its corners in
// screen space. The triangle's signed area must not be 0.
template <class Visit>
void rasterize_triangle(const float x[3], const float y[3], int width, int y0, int y1, Visit&& visit) {
    float area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    float inv_area = 1.0f / area;
    int min_x = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]}))));
    int max_x = std::min(width - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
    int min_y = std::max(y0, int(std::floor(std::min({y[0], y[1], y[2]}))));
    int max_y = std::min(y1 - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
    for (int sample_y = min_y; sample_y <= max_y; ++sample_y) {
        float sy = sample_y + 0.5f;
        for (int sample_x = min_x; sample_x <= max_x; ++sample_x) {
            float sx = sample_x + 0.5f;
            // Each weight is the signed area of the sub-triangle opposite its corner.
            float wa = ((x[1] - sx) * (y[2] - sy) - (y[1] - sy) * (x[2] - sx)) * inv_area;
            float wb = ((x[2] - sx) * (y[0] - sy) - (y[2] - sy) * (x[0] - sx)) * inv_area;
            float wc = 1.0f - wa - wb;
            if (wa < 0 || wb < 0 || wc < 0) continue;
            visit(sample_x, sample_y, wa, wb, wc);
        }
    }
}

// Whether a bounding box holds any sample centre of [0, width) × [0, height): a triangle that
// covers none is dropped before the raster.
inline bool covers_a_sample(float min_x, float max_x, float min_y, float max_y, int width, int height) {
    float low_x = std::max(min_x, 0.0f), high_x = std::min(max_x, float(width));
    float low_y = std::max(min_y, 0.0f), high_y = std::min(max_y, float(height));
    return std::floor(high_x - 0.5f) >= std::ceil(low_x - 0.5f) && std::floor(high_y - 0.5f) >= std::ceil(low_y - 0.5f);
}

}  // namespace host
