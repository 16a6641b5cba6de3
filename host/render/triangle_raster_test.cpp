#include "host/render/triangle_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>


namespace host {
namespace {

TEST(triangle_raster, barycentric_weights_are_one_at_their_corner_and_blend_linearly) {
    const float x[3] = {0, 4, 0}, y[3] = {0, 0, 4};
    const float area = signed_area(x, y);
    // Twice the triangle's area of 8, the same scale as the edge functions, so their quotients are
    // weights.
    EXPECT_EQ(area, 16);
    // The edges opposite corners 0 and 1.
    auto opposite_0 = [&](float sx, float sy) { return edge_function(x[1], y[1], x[2], y[2], sx, sy); };
    auto opposite_1 = [&](float sx, float sy) { return edge_function(x[2], y[2], x[0], y[0], sx, sy); };
    EXPECT_EQ(opposite_0(0, 0) / area, 1);
    EXPECT_EQ(opposite_1(0, 0) / area, 0);
    const float a = opposite_0(1, 2), b = opposite_1(1, 2);  // w = (1/4, 1/4, 1/2)
    const float w[3] = {a / area, b / area, 1 - a / area - b / area};
    EXPECT_FLOAT_EQ(w[0], 0.25f);
    EXPECT_FLOAT_EQ(w[1], 0.25f);
    EXPECT_FLOAT_EQ(blend(w, 0.0f, 4.0f, 8.0f), 5);
    texture_coordinate uv = blend(w, texture_coordinate{0, 0}, {1, 0}, {0, 1});
    EXPECT_FLOAT_EQ(uv.u, 0.25f);
    EXPECT_FLOAT_EQ(uv.v, 0.5f);
}

struct flat {
    float x[3], y[3];
};

TEST(triangle_raster, a_chunk_lists_each_triangle_in_the_bands_it_reaches_and_drops_the_rest) {
    triangle_chunk<flat> chunk;
    chunk.start({10, 4, 3});  // rows 10 to 21
    add_if_covering(chunk, flat{{0, 5, 0}, {11, 11, 13}}, 20, 40);  // band 0
    // (12 − 10) / 4 = 0 up to (19 − 10) / 4 = 2.
    add_if_covering(chunk, flat{{0, 5, 0}, {12, 12, 19}}, 20, 40);  // bands 0 to 2
    // Rows 30 to 35 are on the raster, so only the row check in add stops it.
    add_if_covering(chunk, flat{{0, 5, 0}, {30, 30, 35}}, 20, 40);  // below the bands
    add_if_covering(chunk, flat{{0, 5, 10}, {12, 12, 12}}, 20, 40);  // no area
    // Its rows fit the bands; x from 30 on 20 columns rules it out.
    add_if_covering(chunk, flat{{30, 35, 30}, {12, 12, 19}}, 20, 40);  // right of the raster
    ASSERT_EQ(chunk.triangles.size(), 2u);
    EXPECT_EQ(chunk.bins[0], (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(chunk.bins[1], (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(chunk.bins[2], (std::vector<std::uint32_t>{1}));
}

TEST(triangle_raster, small_and_large_triangles_cover_exactly_the_samples_inside_them) {
    // Triangles from a few samples across (tested whole, row by row) to most of the raster
    // (searched along a span), against every sample of the raster tested on its own.
    const int width = 61, height = 37;
    const sample_pattern pattern{2};
    std::uint32_t state = 12345;
    auto next = [&](float range) {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1 << 24) * range;
    };
    int checked = 0;
    for (int n = 0; n < 400; ++n) {
        const float size = n % 2 ? 6.0f : 70.0f;
        const float cx = next(float(width)), cy = next(float(height));
        const float x[3] = {cx + next(size) - size / 2, cx + next(size) - size / 2, cx + next(size) - size / 2};
        const float y[3] = {cy + next(size) - size / 2, cy + next(size) - size / 2, cy + next(size) - size / 2};
        const float area = signed_area(x, y);
        if (!(std::fabs(area) > 1e-3f)) continue;
        std::vector<int> visited(std::size_t(width * height), 0);
        rasterize_triangle(x, y, width, 0, height, pattern, [&](int sx, int sy, const float*) { ++visited[std::size_t(sy * width + sx)]; });
        // Each edge as the positive winding runs it; inside, or on it and owning it.
        const int order[3][2] = {{1, 2}, {2, 0}, {0, 1}};
        for (int sy = 0; sy < height; ++sy)
            for (int sx = 0; sx < width; ++sx) {
                bool inside = true;
                for (const auto& e : order) {
                    const int a = area > 0 ? e[0] : e[1], b = area > 0 ? e[1] : e[0];
                    const float f = edge_function(x[a], y[a], x[b], y[b], pattern.x(sx, sy), pattern.y(sx, sy));
                    inside = inside && (f > 0 || (f == 0 && owns_edge(x[a], y[a], x[b], y[b])));
                }
                ASSERT_EQ(visited[std::size_t(sy * width + sx)], inside ? 1 : 0) << "triangle " << n << " at " << sx << "," << sy;
                checked += inside;
            }
    }
    EXPECT_GT(checked, 10000);  // the triangles were mostly on the raster
}

}  // namespace
}  // namespace host
