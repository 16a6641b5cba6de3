#include "viewer/view_cameras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quicktime/big_endian.h"

namespace viewer {
namespace {

constexpr float nothing = std::numeric_limits<float>::infinity();

// A camera at the origin looking along +Z: 100 pixels a unit at depth 1, centred in 64x48.
view_cameras forward_camera() {
    view_cameras cameras;
    cameras.frame_width = 64;
    cameras.frame_height = 48;
    cameras.depth_width = 8;
    cameras.depth_height = 6;
    view_camera view;
    view.projection = {100, 0, 32, 0, 0, -100, 24, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    // A surface at depth 5 over the middle of the frame, nothing seen elsewhere but in one corner.
    view.depth.assign(48, nothing);
    for (int y = 1; y <= 4; ++y)
        for (int x = 2; x <= 6; ++x) view.depth[y * 8 + x] = 5;
    view.depth[0] = 1.5f;
    cameras.views.push_back(view);
    return cameras;
}

TEST(view_cameras, read_back_as_written_with_depths_to_a_part_in_65534) {
    const view_cameras written = forward_camera();
    auto read = read_view_cameras(write_view_cameras(written));
    ASSERT_TRUE(read) << read.failure().reason;
    EXPECT_EQ(read->frame_width, 64u);
    EXPECT_EQ(read->depth_height, 6u);
    ASSERT_EQ(read->views.size(), 1u);
    EXPECT_EQ(read->views[0].projection, written.views[0].projection);
    for (std::size_t i = 0; i < 48; ++i) {
        if (std::isinf(written.views[0].depth[i])) {
            EXPECT_TRUE(std::isinf(read->views[0].depth[i])) << i;
        } else {
            EXPECT_NEAR(read->views[0].depth[i], written.views[0].depth[i], 1e-4) << i;
        }
    }
    EXPECT_EQ(describe_view_cameras(*read), "1 views of 64x48, depth 8x6");
}

TEST(view_cameras, a_point_shows_where_the_projection_puts_it_and_hides_behind_the_surface) {
    const view_cameras cameras = forward_camera();
    // (0.01, 0, 7) projects to (32 + 100 * 0.01 / 7, 24): the cell of the surface at 5, among
    // others as near, and behind it by more than the tolerance there (2 % of 7 and a cell of 8
    // pixels at 7/100).
    const point_in_view behind = place_point(cameras, 0, {0.01, 0, 7});
    EXPECT_NEAR(behind.x, 32 + 1.0 / 7, 1e-6);
    EXPECT_NEAR(behind.y, 24, 1e-6);
    EXPECT_FALSE(behind.visible);
    // On the surface, or a little behind it within the tolerance: seen.
    EXPECT_TRUE(place_point(cameras, 0, {0.01, 0, 5}).visible);
    EXPECT_TRUE(place_point(cameras, 0, {0.01, 0, 5.5}).visible);
    // In front of it, beside a cell where nothing is seen, behind the camera, outside the frame.
    EXPECT_TRUE(place_point(cameras, 0, {0.01, 0, 4}).visible);
    EXPECT_TRUE(place_point(cameras, 0, {-0.5, -0.3, 2}).visible);
    EXPECT_FALSE(place_point(cameras, 0, {0, 0, -2}).visible);
    EXPECT_FALSE(place_point(cameras, 0, {1, 0, 2}).visible);
    EXPECT_FALSE(place_point(cameras, 1, {0, 0, 2}).visible);
}

std::vector<std::uint8_t> with_u32(std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    quicktime::write_big_endian(bytes.data() + at, value, 4);
    return bytes;
}

TEST(view_cameras, every_bad_item_is_refused_naming_what_is_wrong) {
    const std::vector<std::uint8_t> good = write_view_cameras(forward_camera());
    const std::size_t packed = good.size() - 24 - 76;  // the depth image, deflated
    std::vector<std::uint8_t> short_by_one = good;
    short_by_one.pop_back();
    std::vector<std::uint8_t> one_more = good;
    one_more.push_back(0);
    std::vector<std::uint8_t> damaged = good;
    damaged[24 + 76 + 2] ^= 0xff;  // within the deflated stream, past its header
    std::vector<std::uint8_t> not_finite = good;
    quicktime::write_big_endian(not_finite.data() + 24, 0x7fc00000, 4);  // a NaN in the projection
    std::vector<std::uint8_t> huge = with_u32(with_u32(good, 12, 65536), 16, 65536);
    huge = with_u32(with_u32(huge, 4, 65536), 8, 65536);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string reason;
    } cases[] = {
        {"header cut short", {0, 1, 0, 0, 0}, "view cameras: 5 bytes, fewer than the 24 of its header"},
        {"another version", with_u32(good, 0, 2 << 16), "view cameras: version 2, not 1"},
        {"no depth cells", with_u32(good, 12, 0), "view cameras: a depth image of 0x6 for frames of 64x48"},
        {"more cells than pixels", with_u32(good, 16, 49), "view cameras: a depth image of 8x49 for frames of 64x48"},
        {"a byte missing", short_by_one,
         "view cameras: view 0's depth image of " + std::to_string(packed) + " bytes runs past the item's end"},
        {"a byte more", one_more, "view cameras: 1 bytes after the last view"},
        {"a damaged depth image", damaged, "view cameras: view 0's depth image does not inflate to its 48 samples"},
        {"views claimed beyond the bytes", with_u32(good, 20, 1000),
         "view cameras: 1000 views need at least 76024 bytes, and the item holds " + std::to_string(good.size())},
        {"beyond the limit", huge,
         "view cameras: 1 views of 4294967296 depths: more than the limit of 67108864 samples for the depth images "
         "of one movie's view cameras (GYROLUME_VIEW_DEPTH_SAMPLES raises it)"},
        {"not a number", not_finite,
         "view cameras: view 0 holds a number that is not finite, or a depth range that ends before it starts"},
    };
    for (const auto& c : cases) {
        auto read = read_view_cameras(c.bytes);
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.failure().reason, c.reason) << c.name;
    }
}

TEST(view_cameras, a_movie_without_the_item_has_none) {
    quicktime::movie movie;
    movie.items.push_back({quicktime::make_code("NAVG"), {1, 2, 3}});
    auto none = movie_view_cameras(movie);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    movie.items.push_back({view_cameras_code, write_view_cameras(forward_camera())});
    auto some = movie_view_cameras(movie);
    ASSERT_TRUE(some);
    ASSERT_TRUE(*some);
    EXPECT_EQ((*some)->views.size(), 1u);
}

}  // namespace
}  // namespace viewer
