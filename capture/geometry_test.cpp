/*
 * Checks the vector and matrix functions that move the capture rig, including the exact rounding
 * that decides which floats the host receives. Points are row vectors, so the left factor of a
 * product acts first and a translation sits in the last row. Rotations built from a given cosine
 * and sine are compared exactly, while those built from a nonzero angle get a tolerance, since
 * their sines and cosines are rounded.
 */
#include "capture/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace capture {

namespace {

// The nearest float to pi, about 8.7e-8 above it; this excess is what deg_to_rad carries.
constexpr float float_pi = 3.14159265358979323846f;

// A float angle in radians from degrees, as the capture builds every rotation.
float radians(double degrees) { return static_cast<float>(degrees * deg_to_rad); }

// A tolerance of 0 is allowed and demands equal values.
void expect_near(vec3 actual, vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares by value without tolerance: zeros of either sign count as equal, and a not-a-number
// matches nothing.
void expect_same(const mat4& actual, const mat4& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(actual.m[r][c], expected.m[r][c]) << "m[" << r << "][" << c << "]";
}

std::uint64_t bits(double value) {
    std::uint64_t out;
    // Copying the bytes is the defined way to read a double's pattern; reading it through a cast
    // pointer would break the aliasing rules.
    std::memcpy(&out, &value, sizeof out);
    return out;
}

}  // namespace

TEST(geometry, the_layouts_are_the_hosts) {
    static_assert(sizeof(vec3) == 12 && sizeof(mat4) == 64, "shared with the host");
    mat4 m = translation_matrix({1, 2, 3});
    // Row 3 begins at element 3 * 4 = 12, so the translation fills elements 12 to 14 and m[3][3]
    // is element 15.
    const float* flat = &m.m[0][0];
    EXPECT_EQ(flat[12], 1.0f);
    EXPECT_EQ(flat[13], 2.0f);
    EXPECT_EQ(flat[14], 3.0f);
    EXPECT_EQ(flat[15], 1.0f);
}

TEST(deg_to_rad, is_pi_as_a_float_divided_by_180_bit_for_bit) {
    const double from_float_pi = static_cast<double>(float_pi) / 180.0;
    EXPECT_EQ(bits(deg_to_rad), bits(from_float_pi));
    EXPECT_EQ(bits(deg_to_rad), bits(0.017453293005625408));
    // Using the double nearest to pi/180 instead would change the angles slightly; the constant
    // lies about 4.9e-10 above it.
    EXPECT_NE(bits(deg_to_rad), bits(3.14159265358979323846 / 180.0));
    EXPECT_GT(deg_to_rad, 0.017453292519943295);
}

TEST(deg_to_rad, a_full_turn_is_twice_float_pi_not_the_double_two_pi) {
    // A full turn therefore overshoots two pi by about 1.7e-7 radians.
    EXPECT_EQ(360.0 * deg_to_rad, 2.0 * static_cast<double>(float_pi));
    EXPECT_NE(360.0 * deg_to_rad, 2.0 * 3.14159265358979323846);
}

// A zero vector has no direction and comes back unchanged. (3, 0, 4) has length 5 and gives (0.6,
// 0, 0.8).
TEST(normalize, edge_cases) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct normalize_case {
        vec3 in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, {0, -1, 0}},
        {{1e-30f, 0, 0}, {1, 0, 0}},  // the squares underflow a float, not a double
    };
    for (const normalize_case& c : cases) {
        const vec3 n = normalize(c.in);
        EXPECT_EQ(n.x, c.out.x);
        EXPECT_EQ(n.y, c.out.y);
        EXPECT_EQ(n.z, c.out.z);
    }
    // The length is then not a number and fails the greater-than-zero test, so the vector is
    // returned as given and 1 and 2 are not scaled.
    const vec3 unchanged = normalize({nan, 1, 2});
    EXPECT_TRUE(std::isnan(unchanged.x));
    EXPECT_EQ(unchanged.y, 1);
    EXPECT_EQ(unchanged.z, 2);
}

TEST(point_distance, rounds_each_difference_to_a_float) {
    EXPECT_EQ(point_distance(0, 10, 0, 0, 0, 0), 10.0f);
    // The differences are 3, 4 and 0, which makes the distance exactly 5.
    EXPECT_EQ(point_distance(1, 2, 3, 4, 6, 3), 5.0f);
    // dx = 16777217 is stored as the float 16777216 before it is squared; unrounded the
    // distance would come out as 16777218.
    EXPECT_EQ(point_distance(16777216.0f, 3000.0f, 0, -1.0f, 0, 0), 16777216.0f);
}

TEST(transform_point, sums_in_double_and_divides_only_by_m33) {
    EXPECT_EQ(transform_point(translation_matrix({1, 2, 3}), {1, 1, 1}).z, 4.0f);

    mat4 scaled = identity_matrix();
    // The result is multiplied by 1 / 2, so (2, 4, 6) becomes (1, 2, 3).
    scaled.m[3][3] = 2;
    const vec3 halved = transform_point(scaled, {2, 4, 6});
    EXPECT_EQ(halved.x, 1);
    EXPECT_EQ(halved.y, 2);
    EXPECT_EQ(halved.z, 3);

    // The last column takes no part.
    mat4 last_column = identity_matrix();
    // A full perspective divide would use 2 * 5 + 6 * 7 + 1 = 53 and shrink x to 2 / 53; here x
    // stays 2.
    last_column.m[0][3] = 5;
    last_column.m[2][3] = 7;
    EXPECT_EQ(transform_point(last_column, {2, 4, 6}).x, 2);

    // 2^24 + 1 + 1 is exact in double; summed in float it would stay at 2^24.
    mat4 sums = identity_matrix();
    sums.m[1][0] = 1;
    sums.m[3][0] = 1;
    EXPECT_EQ(transform_point(sums, {16777216.0f, 1, 0}).x, 16777218.0f);
}

// A not-a-number is unequal to 1, so the division is taken and spreads it to the result instead of
// hiding it.
TEST(transform_point, a_not_a_number_m33_divides) {
    mat4 m = identity_matrix();
    m.m[3][3] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(transform_point(m, {1, 2, 3}).x));
}

TEST(matrix_product, applies_the_left_matrix_first) {
    const mat4 turn = axis_rotation({0, 0, 1}, 0, 1);  // a quarter turn: X to Y
    const mat4 move = translation_matrix({10, 0, 0});
    // The turn carries (1, 0, 0) to (0, 1, 0), and the move then adds 10 to x.
    const vec3 turned_then_moved = transform_point(matrix_product(turn, move), {1, 0, 0});
    expect_near(turned_then_moved, {10, 1, 0}, 0);
    // In the other order the point is first moved to (11, 0, 0), and the turn swings the whole
    // offset onto Y.
    const vec3 moved_then_turned = transform_point(matrix_product(move, turn), {1, 0, 0});
    expect_near(moved_then_turned, {0, 11, 0}, 0);
    expect_same(matrix_product(identity_matrix(), turn), turn);
}

TEST(row_times_matrix, includes_the_fourth_component) {
    // The fourth component weights the translation row: 1 + 2 * 1 = 3, 2 + 2 = 4, 3 + 2 = 5, and
    // the component itself stays 2.
    const std::array<float, 4> out = row_times_matrix({1, 2, 3, 2}, translation_matrix({1, 1, 1}));
    EXPECT_EQ(out, (std::array<float, 4>{3, 4, 5, 2}));
}

TEST(axis_rotation, a_quarter_turn_about_z_carries_x_to_y) {
    const vec3 image = transform_point(axis_rotation({0, 0, 1}, 0, 1), {1, 0, 0});
    EXPECT_EQ(image.x, 0);
    EXPECT_EQ(image.y, 1);
    EXPECT_EQ(image.z, 0);
}

TEST(axis_rotation, the_axis_need_not_be_a_unit) {
    // Only the axis's length is dropped. Its sign is kept, as the next case shows, because it
    // decides the direction of the turn.
    expect_same(axis_rotation({0, 0, 2}, 0.6f, 0.8f), axis_rotation({0, 0, 1}, 0.6f, 0.8f));
    expect_same(axis_rotation({0, -5, 0}, 0.6f, 0.8f), axis_rotation({0, -1, 0}, 0.6f, 0.8f));
}

// Normalizing leaves the zero axis at zero, so each diagonal term reduces to the cosine and the
// sine drops out. The result is a scaling, not a rotation.
TEST(axis_rotation, the_zero_axis_scales_by_the_cosine) {
    mat4 expected{};
    expected.m[0][0] = expected.m[1][1] = expected.m[2][2] = 0.25f;
    expected.m[3][3] = 1;
    expect_same(axis_rotation({0, 0, 0}, 0.25f, 0.5f), expected);
}

// The cosine is exactly 1 and the sine 0, and moving to the origin and back cancels exactly, so no
// tolerance is needed.
TEST(pivot_rotation, angle_zero_is_the_identity_whatever_the_pivot) {
    const vec3 pivots[] = {{0, 0, 0}, {1, 2, 3}, {-40.5f, 7, 1e4f}};
    const vec3 axes[] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}};
    for (vec3 pivot : pivots)
        for (vec3 axis : axes) expect_same(pivot_rotation(pivot, axis, 0), identity_matrix());
}

TEST(pivot_rotation, the_pivot_stays_fixed_under_every_rotation) {
    const vec3 pivots[] = {{0, 0, 0}, {1, 2, 3}, {-12.5f, 0.25f, 40}, {100, -200, 300}};
    const vec3 axes[] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, -2, 0.5f}};
    // Includes a negative angle, a full turn and 180 / 11, the row step of a 12-row grid.
    const double angles_deg[] = {15, 90, -2, 180, 16.363636, 360};
    for (vec3 pivot : pivots)
        for (vec3 axis : axes)
            for (double angle : angles_deg) {
                // The rounding grows with the coordinates, so the tolerance does too: for (100,
                // -200, 300) it is 1e-5 * 601, about 0.006.
                const vec3 image = transform_point(pivot_rotation(pivot, axis, radians(angle)), pivot);
                // Within float rounding of the pivot's own magnitude.
                const float tolerance = 1e-5f * (1 + std::fabs(pivot.x) + std::fabs(pivot.y) + std::fabs(pivot.z));
                expect_near(image, pivot, tolerance);
            }
}

TEST(pivot_rotation, moves_other_points_about_the_pivot) {
    // Half a turn about Y through (1, 0, 0) carries (2, 5, 0) to (0, 5, 0).
    expect_near(transform_point(pivot_rotation({1, 0, 0}, {0, 1, 0}, radians(180)), {2, 5, 0}), {0, 5, 0}, 1e-6f);
}

TEST(pivot_rotation, the_three_quarter_turns_of_the_capture) {
    // One right-handed quarter turn about each axis: X goes to -Z about Y, Y to Z about X, and Y
    // to -X about Z.
    struct turn_case {
        vec3 axis, from, to;
    } cases[] = {
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const turn_case& c : cases) {
        // The float angle is slightly more than a quarter turn, so its cosine is about -4.4e-8
        // instead of 0, which the tolerance of 1e-7 covers.
        const vec3 image = transform_point(pivot_rotation({0, 0, 0}, c.axis, radians(90)), c.from);
        expect_near(image, c.to, 1e-7f);
    }
}

}  // namespace capture
