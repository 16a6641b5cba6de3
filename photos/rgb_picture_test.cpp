#include "photos/rgb_picture.h"

#include <gtest/gtest.h>

namespace {

using photos::orientation;

// A 3 x 2 picture whose pixel at (x, y) has red 10 * x + y, so each pixel names its place.
photos::rgb_picture numbered() {
    photos::rgb_picture p;
    p.width = 3;
    p.height = 2;
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 3; ++x) p.pixels.insert(p.pixels.end(), {std::uint8_t(10 * x + y), 0, 0});
    return p;
}

struct turn_case {
    orientation turn;
    std::vector<int> upright;  // the stored place of each upright pixel, row by row
};
void PrintTo(const turn_case& c, std::ostream* out) { *out << int(c.turn); }
class turned_upright : public ::testing::TestWithParam<turn_case> {};

// The stored picture    after turning, as the viewer should see it
//   00 10 20
//   01 11 21
TEST_P(turned_upright, puts_each_pixel_where_the_orientation_says) {
    const photos::rgb_picture p = photos::turned_upright(numbered(), GetParam().turn);
    const bool swapped = photos::swaps_sides(GetParam().turn);
    EXPECT_EQ(p.width, swapped ? 2u : 3u);
    EXPECT_EQ(p.height, swapped ? 3u : 2u);
    std::vector<int> places;
    for (std::size_t i = 0; i < p.pixels.size(); i += 3) places.push_back(p.pixels[i]);
    EXPECT_EQ(places, GetParam().upright);
}

INSTANTIATE_TEST_SUITE_P(
    exif_values, turned_upright,
    ::testing::Values(turn_case{orientation::as_stored, {0, 10, 20, 1, 11, 21}},
                      turn_case{orientation::mirrored, {20, 10, 0, 21, 11, 1}},
                      turn_case{orientation::half_turn, {21, 11, 1, 20, 10, 0}},
                      turn_case{orientation::half_turn_mirrored, {1, 11, 21, 0, 10, 20}},
                      turn_case{orientation::transposed, {0, 1, 10, 11, 20, 21}},
                      // a quarter turn clockwise: the stored left column becomes the top row
                      turn_case{orientation::quarter_clockwise, {1, 0, 11, 10, 21, 20}},
                      turn_case{orientation::transversed, {21, 20, 11, 10, 1, 0}},
                      turn_case{orientation::quarter_anticlockwise, {20, 21, 10, 11, 0, 1}}));

}  // namespace
