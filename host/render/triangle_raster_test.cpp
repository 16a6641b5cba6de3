/*
 * Checks, by hand-worked numbers, the arithmetic around the raster: weights taken from edge
 * functions, and the sorting of triangles into bands of rows. The second test sends triangles
 * through add_if_covering, whose area and coverage checks come before the chunk's own row check.
 */
#include "host/render/triangle_raster.h"

#include <gtest/gtest.h>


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

}  // namespace
}  // namespace host
