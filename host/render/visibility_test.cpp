#include "host/render/visibility.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// A triangle over the whole 8 × 8 raster at one depth (nearer is larger), in one colour.
surface_triangle covering(float depth, const material& m, vec3 colour = {1, 1, 1}) {
    surface_triangle t{};
    const float x[3] = {-1, 20, -1}, y[3] = {-1, -1, 20};
    for (int k = 0; k < 3; ++k) {
        t.x[k] = x[k], t.y[k] = y[k], t.depth[k] = depth, t.q[k] = 1;
        t.corner[k] = {{0, 0, 0}, {0, 0, 1}, colour, {x[k] / 8, y[k] / 8}};
    }
    t.surface = &m;
    return t;
}

TEST(visibility, each_sample_keeps_its_nearest_surface_and_the_first_at_equal_depth) {
    const material m;
    std::vector<triangle_chunk<surface_triangle>> chunks(2);
    for (auto& c : chunks) c.start({0, 8, 1});
    add_if_covering(chunks[0], covering(1, m), 8, 8);
    add_if_covering(chunks[0], covering(3, m), 8, 8);  // the nearest
    add_if_covering(chunks[1], covering(3, m), 8, 8);  // as near, later
    add_if_covering(chunks[1], covering(2, m), 8, 8);
    sample_band band;
    band.reset(8, 0, 8);
    rasterize_visibility(chunks, 0, sample_pattern{}, band);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(band.visible(x, y), &chunks[0].triangles[1]) << x << "," << y;
}

TEST(visibility, nothing_drawn_shows_the_background_and_a_cut_out_surface_lets_the_one_behind_show) {
    // Alpha 0.2 below the cutoff: the masked surface in front is not there.
    material masked;
    masked.alpha_mask = true;
    masked.base_alpha = 0.2f;
    const material m;
    std::vector<triangle_chunk<surface_triangle>> chunks(1);
    chunks[0].start({0, 8, 1});
    sample_band band;
    band.reset(8, 0, 8);
    rasterize_visibility(chunks, 0, sample_pattern{}, band);
    EXPECT_EQ(band.visible(3, 3), nullptr);
    add_if_covering(chunks[0], covering(5, masked), 8, 8);
    add_if_covering(chunks[0], covering(1, m), 8, 8);
    band.reset(8, 0, 8);
    rasterize_visibility(chunks, 0, sample_pattern{}, band);
    EXPECT_EQ(band.visible(3, 3), &chunks[0].triangles[1]);
}

}  // namespace
}  // namespace host
