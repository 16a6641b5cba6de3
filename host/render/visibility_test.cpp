#include "host/render/visibility.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// A triangle over the whole 8 × 8 raster at one depth (nearer is larger), in one colour.
surface_triangle covering(float depth, const material& m, vec3 colour = {1, 1, 1}) {
    surface_triangle t{};
    // The long edge runs along x + y = 19, while the raster's far corner (8, 8) sums to 16, so
    // every sample lies inside.
    const float x[3] = {-1, 20, -1}, y[3] = {-1, -1, 20};
    for (int k = 0; k < 3; ++k) {
        t.x[k] = x[k], t.y[k] = y[k], t.depth[k] = depth, t.q[k] = 1;
        t.corner[k] = {{0, 0, 0}, {0, 0, 1}, colour, {x[k] / 8, y[k] / 8}};
    }
    // Only the address is kept: the material must outlive the triangle.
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

TEST(visibility, four_samples_at_once_find_what_one_at_a_time_finds_also_at_a_row_end_that_is_no_run_of_four) {
    // On a raster 7 samples wide (runs of four reach past each row's end), two slanted triangles
    // that cross in depth over one covering the whole raster at the back, on the rotated grid.
    const material m;
    surface_triangle back = covering(0.5f, m);
    surface_triangle rising{}, falling{};
    const float x[3] = {-0.3f, 7.6f, 1.1f}, y[3] = {0.2f, 2.9f, 6.8f}, x2[3] = {6.9f, 0.4f, 5.2f};
    for (int k = 0; k < 3; ++k) {
        rising.x[k] = x[k], rising.y[k] = y[k], rising.depth[k] = 1 + 0.37f * float(k), rising.q[k] = 1;
        falling.x[k] = x2[k], falling.y[k] = y[k], falling.depth[k] = 2 - 0.29f * float(k), falling.q[k] = 1;
    }
    rising.surface = falling.surface = &m;
    const int width = 7, height = 7;
    std::vector<triangle_chunk<surface_triangle>> chunks(1);
    chunks[0].start({0, 8, 1});
    for (const surface_triangle* t : {&back, &rising, &falling}) add_if_covering(chunks[0], *t, width, height, sample_pattern{2});
    ASSERT_EQ(chunks[0].triangles.size(), 3u);
    sample_band band;
    band.reset(width, 0, height);
    rasterize_visibility(chunks, 0, sample_pattern{2}, band);
    // One sample at a time, the depth made by blend().
    std::vector<float> depth(std::size_t(width * height), -INFINITY);
    std::vector<const surface_triangle*> nearest(depth.size(), nullptr);
    for (const surface_triangle& t : chunks[0].triangles)
        rasterize_triangle(t.x, t.y, width, 0, height, sample_pattern{2}, [&](int sx, int sy, const float w[3]) {
            const std::size_t at = std::size_t(sy * width + sx);
            const float z = blend(w, t.depth[0], t.depth[1], t.depth[2]);
            if (z > depth[at]) depth[at] = z, nearest[at] = &t;
        });
    int each[3] = {0, 0, 0};
    for (int sy = 0; sy < height; ++sy)
        for (int sx = 0; sx < width; ++sx) {
            const std::size_t at = std::size_t(sy * width + sx);
            ASSERT_EQ(band.visible(sx, sy), nearest[at]) << sx << "," << sy;
            ASSERT_EQ(band.depth[at], depth[at]) << sx << "," << sy;  // to the bit
            ++each[nearest[at] - chunks[0].triangles.data()];
        }
    EXPECT_GT(each[0], 0);  // each of the three is somewhere the nearest
    EXPECT_GT(each[1], 0);
    EXPECT_GT(each[2], 0);
}

}  // namespace
}  // namespace host
