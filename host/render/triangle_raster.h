#pragma once
// Rasterization: which sample centres of a band of raster rows a triangle covers, from its edge
// functions over its bounding box clipped to the band.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/render/barycentric.h"

namespace host {

// Whether a sample whose edge function is exactly 0 on the edge from (ax, ay) to (bx, by) of a
// triangle wound with positive area belongs to it: the neighbour across a shared edge runs it
// the other way round, so exactly one of the two takes the sample.
inline bool owns_edge(float ax, float ay, float bx, float by) { return by > ay || (by == ay && bx > ax); }

// Four floats, or four ints, computed lane by lane (GCC's and Clang's vector extension).
typedef float four_floats __attribute__((vector_size(16)));
typedef int four_ints __attribute__((vector_size(16)));

// Whether any lane of a mask (each lane all bits set, or none) is set.
inline bool any_lane(four_ints mask) {
#if defined(__SSE2__)
    return _mm_movemask_ps(_mm_castsi128_ps(__m128i(mask))) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

// Where each raster cell's sample lies. A pixel of `cells` × `cells` cells (the supersampling)
// has its samples moved off the cells' centres so that no two share a row or a column: each row
// of the pixel's cells shifted across, each column shifted down, by steps of 1 / cells (for 2 × 2,
// the rotated grid: four heights and four places across, where an ordered grid has two of
// each, so a nearly level edge is blended in four steps rather than two). One cell a pixel
// samples the centres.
struct sample_pattern {
    int cells = 1;
    // A raster row's or column's place in its pixel (the default 2 × 2 without a division).
    int place(int i) const { return cells == 2 ? i & 1 : i % cells; }
    float shift_x(int row) const { return cells > 1 ? (float(cells - place(row)) - 0.5f) / float(cells) - 0.5f : 0.0f; }
    float shift_y(int column) const { return cells > 1 ? (float(place(column)) + 0.5f) / float(cells) - 0.5f : 0.0f; }
    float most_shift() const { return cells > 1 ? 0.5f - 0.5f / float(cells) : 0.0f; }
    // Sample (x, y)'s place on the raster.
    float x(int column, int row) const { return float(column) + 0.5f + shift_x(row); }
    float y(int column, int row) const { return float(row) + 0.5f + shift_y(column); }
};

// Calls visit(x, y, a, b, c, in) for each run of four samples (x .. x + 3, y) of [0, width) ×
// [y0, y1) that may hold one whose place (by the pattern) lies inside the triangle or on the
// edges it owns: `in` has a lane's bits all set for each such sample, and a, b, c are the
// lanes' barycentric weights of the corners in screen space times twice the triangle's area
// (scale them by fabs(1 / signed_area)). Runs with none in are passed over; lanes past the
// run's end (x + k ≥ width) are never in.
// The triangle's signed area must not be 0. A visitor that works on four samples at once
// (visibility's depth test) takes this form; rasterize_triangle below, one sample at a time.
//
// Each weight is an edge function (twice the signed area of the sub-triangle opposite its
// corner) over the area. A triangle and its neighbour compute their shared edge's function
// from the same two corners, exactly negated, so that no sample falls between them (a third
// weight taken as one minus the others would round differently and leave a dotted seam).
template <class VisitFour>
void rasterize_triangle_by_fours(const float x[3], const float y[3], int width, int y0, int y1, const sample_pattern& pattern,
                                 VisitFour&& visit) {
    const float area = signed_area(x, y);
    const float inv_area = 1.0f / area;
    int min_x = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]}))));
    int max_x = std::min(width - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
    int min_y = std::max(y0, int(std::floor(std::min({y[0], y[1], y[2]}))));
    int max_y = std::min(y1 - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
    // The edges opposite corners 0, 1, 2 as the positive winding runs them, and which own their
    // samples on the line.
    struct edge_line {
        float ax, ay, bx, by;
        int owns;  // all bits set, or none
        four_floats at(four_floats sx, four_floats sy) const { return edge_function(ax, ay, bx, by, sx, sy); }
        // Inside, or on the line and owning it: each lane all bits set, or none.
        four_ints takes(four_floats e) const { return (e > 0) | ((e == 0) & owns); }
    };
    auto line = [&](int a, int b) {
        return edge_line{x[a], y[a], x[b], y[b], owns_edge(x[a], y[a], x[b], y[b]) ? -1 : 0};
    };
    const edge_line e0 = area > 0 ? line(1, 2) : line(2, 1), e1 = area > 0 ? line(2, 0) : line(0, 2);
    const edge_line e2 = area > 0 ? line(0, 1) : line(1, 0);
    auto edge = [&](int a, int b, float sx, float sy) { return edge_function(x[a], y[a], x[b], y[b], sx, sy); };
    // The weights are linear in x along a row: where all three are ≥ 0 is one span, found first
    // so that a large triangle's bounding box is not searched sample by sample.
    const float slope_a = (y[1] - y[2]) * inv_area, slope_b = (y[2] - y[0]) * inv_area;
    const float slope_c = -slope_a - slope_b;
    // Multiplied rather than divided by, row after row: the span keeps a sample of slack on
    // either side, far more than the rounding of a reciprocal.
    const float per_a = 1 / slope_a, per_b = 1 / slope_b, per_c = 1 / slope_c;
    // How far each weight can change between a row's highest and lowest samples (weights are
    // linear in y too): the span is found with each at its most, so that it holds them all.
    const float spread = pattern.most_shift();
    const float reach_a = std::fabs((x[2] - x[1]) * inv_area) * spread, reach_b = std::fabs((x[0] - x[2]) * inv_area) * spread;
    const float reach_c = std::fabs((x[1] - x[0]) * inv_area) * spread;
    // The lanes' shifts down by the first lane's column in the pattern, alike at every step of
    // four when the pattern's columns divide four (1, 2 or 4 cells).
    const bool lanes_repeat = 4 % pattern.cells == 0;
    auto lane_shifts = [&](int first_column) {
        return four_floats{pattern.shift_y(first_column), pattern.shift_y(first_column + 1), pattern.shift_y(first_column + 2),
                           pattern.shift_y(first_column + 3)};
    };
    four_floats starting[4] = {};
    float row_shifts[4] = {};
    if (lanes_repeat)
        for (int k = 0; k < pattern.cells; ++k) starting[k] = lane_shifts(k), row_shifts[k] = pattern.shift_x(k);
    // Narrows [low, high] to the row's span; false when the row has none. A box of four runs of
    // four or fewer across is tested whole instead: finding its span would cost more than the
    // samples it saves.
    const bool narrow_rows = max_x - min_x >= 16;
    auto span_of_row = [&](float sy, float& low, float& high) {
        if (!narrow_rows) return true;
        const float wa0 = edge(1, 2, 0.5f, sy) * inv_area, wb0 = edge(2, 0, 0.5f, sy) * inv_area;
        // Narrow [low, high] to where weight0 + slope · (x − 0) ≥ 0, a sample's weight at x + 0.5;
        // a sample moved across by less than half a cell stays within the slack.
        auto narrow = [&](float weight0, float slope, float per_slope) {
            if (slope > 0) low = std::max(low, std::floor(-weight0 * per_slope) - 1);
            else if (slope < 0) high = std::min(high, std::ceil(-weight0 * per_slope) + 1);
            else if (weight0 < -1e-6f) high = low - 1;
        };
        narrow(wa0 + reach_a, slope_a, per_a);
        narrow(wb0 + reach_b, slope_b, per_b);
        narrow(1 - wa0 - wb0 + reach_c, slope_c, per_c);
        return low <= high;
    };
    for (int sample_y = min_y; sample_y <= max_y; ++sample_y) {
        const float sy = sample_y + 0.5f;
        float low = float(min_x), high = float(max_x);
        if (!span_of_row(sy, low, high)) continue;
        const float row_shift = lanes_repeat ? row_shifts[pattern.place(sample_y)] : pattern.shift_x(sample_y);
        four_floats lane_y = sy + (lanes_repeat ? starting[pattern.place(int(low))] : lane_shifts(int(low)));
        // Four samples at a time: positive inside, the edges run in the positive winding.
        const int last = int(high);
        for (int sample_x = int(low); sample_x <= last; sample_x += 4) {
            const four_ints column = sample_x + four_ints{0, 1, 2, 3};
            const four_floats sx = __builtin_convertvector(column, four_floats) + (0.5f + row_shift);
            if (!lanes_repeat) lane_y = sy + lane_shifts(sample_x);
            const four_floats a = e0.at(sx, lane_y), b = e1.at(sx, lane_y), c = e2.at(sx, lane_y);
            const four_ints in = e0.takes(a) & e1.takes(b) & e2.takes(c) & (column <= last);
            if (any_lane(in)) visit(sample_x, sample_y, a, b, c, in);
        }
    }
}

// Calls visit(x, y, w) for each sample (x, y) in [0, width) × [y0, y1) whose place (by the
// pattern) lies inside the triangle or on the edges it owns, with w the barycentric weights of
// its corners in screen space. The triangle's signed area must not be 0.
template <class Visit>
void rasterize_triangle(const float x[3], const float y[3], int width, int y0, int y1, const sample_pattern& pattern,
                        Visit&& visit) {
    const float scale = std::fabs(1.0f / signed_area(x, y));
    rasterize_triangle_by_fours(x, y, width, y0, y1, pattern,
                                [&](int sample_x, int sample_y, four_floats a, four_floats b, four_floats c, four_ints in) {
                                    for (int k = 0; k < 4; ++k)
                                        if (in[k]) {
                                            const float w[3] = {a[k] * scale, b[k] * scale, c[k] * scale};
                                            visit(sample_x + k, sample_y, w);
                                        }
                                });
}

// The same at the cells' centres.
template <class Visit>
void rasterize_triangle(const float x[3], const float y[3], int width, int y0, int y1, Visit&& visit) {
    rasterize_triangle(x, y, width, y0, y1, sample_pattern{}, visit);
}

// Bands of band_rows rows each, from first_row.
struct band_layout {
    int first_row = 0;   // of the first band
    int band_rows = 1;   // rows a band
    int bands = 0;
    int begin(int band) const { return first_row + band * band_rows; }
};

// Bytes of a cache line: each chunk's own, since different threads fill neighbouring chunks at
// the same time and every triangle added writes the chunk's vector ends.
constexpr std::size_t cache_line_bytes = 64;

// Triangles in the order they were set up, each listed in the bins of the bands of rows it
// reaches into, so that a band finds its own without looking at the others.
template <class Triangle>
struct alignas(cache_line_bytes) triangle_chunk {
    std::vector<Triangle> triangles;
    std::vector<std::vector<std::uint32_t>> bins;  // for each band, indices into triangles
    band_layout layout;

    // Empties the chunk for a new frame, keeping its memory.
    void start(const band_layout& bands) {
        layout = bands;
        triangles.clear();
        bins.resize(std::size_t(bands.bands));
        for (auto& bin : bins) bin.clear();
    }
    void add(const Triangle& t, float min_y, float max_y) {
        const float low = float(layout.first_row), high = float(layout.first_row + layout.bands * layout.band_rows);
        if (!(max_y >= low && min_y < high)) return;
        int first = (int(std::max(min_y, low)) - layout.first_row) / layout.band_rows;
        int last = std::min(layout.bands - 1, (int(std::min(max_y, high - 1)) - layout.first_row) / layout.band_rows);
        const auto index = std::uint32_t(triangles.size());
        triangles.push_back(t);
        for (int band = first; band <= last; ++band) bins[std::size_t(band)].push_back(index);
    }
};

// Calls visit(t) for each triangle of the chunks that reaches into the band, in their order.
template <class Triangle, class Visit>
void for_each_in_band(const std::vector<triangle_chunk<Triangle>>& chunks, int band, Visit&& visit) {
    for (const auto& chunk : chunks)
        for (std::uint32_t index : chunk.bins[std::size_t(band)]) visit(chunk.triangles[index]);
}

// Whether a bounding box may hold a sample of [0, width) × [0, height), each within `spread`
// of its cell's centre: a triangle that covers none is dropped before the raster.
inline bool covers_a_sample(float min_x, float max_x, float min_y, float max_y, int width, int height, float spread = 0) {
    float low_x = std::max(min_x, 0.0f), high_x = std::min(max_x, float(width));
    float low_y = std::max(min_y, 0.0f), high_y = std::min(max_y, float(height));
    return std::floor(high_x - 0.5f + spread) >= std::ceil(low_x - 0.5f - spread) &&
           std::floor(high_y - 0.5f + spread) >= std::ceil(low_y - 0.5f - spread);
}

// Adds a triangle (corners t.x, t.y) to the chunk unless it is degenerate or covers no sample
// of [0, width) × [0, height) placed by the pattern.
template <class Triangle>
void add_if_covering(triangle_chunk<Triangle>& chunk, const Triangle& t, int width, int height,
                     const sample_pattern& pattern = {}) {
    if (!(std::fabs(signed_area(t.x, t.y)) > 1e-8f)) return;  // degenerate, or not a number
    const float min_y = std::min({t.y[0], t.y[1], t.y[2]}), max_y = std::max({t.y[0], t.y[1], t.y[2]});
    if (covers_a_sample(std::min({t.x[0], t.x[1], t.x[2]}), std::max({t.x[0], t.x[1], t.x[2]}), min_y, max_y, width,
                        height, pattern.most_shift()))
        chunk.add(t, min_y, max_y);
}

}  // namespace host
