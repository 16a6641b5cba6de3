#pragma once
// Rasterization: which sample centres of a band of raster rows a triangle covers, from its edge
// functions over its bounding box clipped to the band.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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
    // Each weight is the signed area of the sub-triangle opposite its corner, linear in x along
    // a row: where all three are ≥ 0 is one span, found first so that a large triangle's
    // bounding box is not searched sample by sample.
    const float slope_a = (y[1] - y[2]) * inv_area, slope_b = (y[2] - y[0]) * inv_area;
    const float slope_c = -slope_a - slope_b;
    for (int sample_y = min_y; sample_y <= max_y; ++sample_y) {
        const float sy = sample_y + 0.5f;
        auto weights_at = [&](float sx, float& wa, float& wb) {
            wa = ((x[1] - sx) * (y[2] - sy) - (y[1] - sy) * (x[2] - sx)) * inv_area;
            wb = ((x[2] - sx) * (y[0] - sy) - (y[2] - sy) * (x[0] - sx)) * inv_area;
        };
        float wa0, wb0;
        weights_at(0.5f, wa0, wb0);
        float low = float(min_x), high = float(max_x);
        // Narrow [low, high] to where weight0 + slope · (x − 0) ≥ 0, a sample's weight at x + 0.5.
        auto narrow = [&](float weight0, float slope) {
            if (slope > 0) low = std::max(low, std::floor(-weight0 / slope) - 1);
            else if (slope < 0) high = std::min(high, std::ceil(-weight0 / slope) + 1);
            else if (weight0 < -1e-6f) high = low - 1;
        };
        narrow(wa0, slope_a);
        narrow(wb0, slope_b);
        narrow(1 - wa0 - wb0, slope_c);
        if (!(low <= high)) continue;
        for (int sample_x = int(low); sample_x <= int(high); ++sample_x) {
            float wa, wb;
            weights_at(sample_x + 0.5f, wa, wb);
            float wc = 1.0f - wa - wb;
            if (wa < 0 || wb < 0 || wc < 0) continue;
            visit(sample_x, sample_y, wa, wb, wc);
        }
    }
}

// Triangles in the order they were set up, their rows kept apart so that a band finds its own
// without reading the rest of each record.
template <class Triangle>
struct triangle_chunk {
    std::vector<Triangle> triangles;
    std::vector<std::array<float, 2>> rows;  // the lowest and highest y of each

    void add(const Triangle& t, float min_y, float max_y) {
        triangles.push_back(t);
        rows.push_back({min_y, max_y});
    }
};

// Calls visit(t) for each triangle of the chunks, in order, that reaches into rows [y0, y1).
template <class Triangle, class Visit>
void for_each_in_rows(const std::vector<triangle_chunk<Triangle>>& chunks, int y0, int y1, Visit&& visit) {
    for (const auto& chunk : chunks)
        for (std::size_t i = 0; i < chunk.rows.size(); ++i)
            if (chunk.rows[i][1] >= float(y0) && chunk.rows[i][0] < float(y1)) visit(chunk.triangles[i]);
}

// Whether a bounding box holds any sample centre of [0, width) × [0, height): a triangle that
// covers none is dropped before the raster.
inline bool covers_a_sample(float min_x, float max_x, float min_y, float max_y, int width, int height) {
    float low_x = std::max(min_x, 0.0f), high_x = std::min(max_x, float(width));
    float low_y = std::max(min_y, 0.0f), high_y = std::min(max_y, float(height));
    return std::floor(high_x - 0.5f) >= std::ceil(low_x - 0.5f) && std::floor(high_y - 0.5f) >= std::ceil(low_y - 0.5f);
}

}  // namespace host
