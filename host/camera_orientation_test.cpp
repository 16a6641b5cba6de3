#include "host/camera_orientation.h"

#include <gtest/gtest.h>

#include "host/render/vector_math.h"

namespace host {
namespace {

void expect_near(vec3 actual, vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// A turn about X, as the capture tilts its rig (row vectors).
mat4 turn_about_x(float radians) {
    mat4 m = identity();
    m.m[1][1] = std::cos(radians);
    m.m[1][2] = std::sin(radians);
    m.m[2][1] = -std::sin(radians);
    m.m[2][2] = std::cos(radians);
    return m;
}

TEST(default_up, is_world_up_squared_to_the_line_of_sight) {
    expect_near(default_up({0, 0, 5}), {0, 1, 0});
    expect_near(default_up({3, 0, 0}), {0, 1, 0});
    // Looking down at 45 degrees from the front: up leans towards the back.
    expect_near(default_up({0, 1, 1}), {0, std::sqrt(0.5f), -std::sqrt(0.5f)});
}

TEST(default_up, at_the_poles_matches_a_front_view_tilted_over_them) {
    const float quarter = float(M_PI / 2);
    // The front view's up tilted with the camera to the top and to the bottom.
    expect_near(default_up({0, 2, 0}), apply_to_direction(turn_about_x(-quarter), {0, 1, 0}));
    expect_near(default_up({0, -2, 0}), apply_to_direction(turn_about_x(quarter), {0, 1, 0}));
    expect_near(default_up({0, 0, 0}), {0, 1, 0});
}

TEST(rotation_between, carries_the_direction_and_the_up_of_its_camera) {
    const vec3 cases[][2] = {
        {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{1, 2, -3}, {0, 1, 0}},
        {{0, 1, 0}, {0, 1, 0}}, {{0, -1, 0}, {0, 1, 0}}, {{0.3f, -0.2f, 0.9f}, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        mat4 r = rotation_between_directions(c[0], c[1]);
        expect_near(apply_to_direction(r, unit(c[0])), unit(c[1]));
        expect_near(apply_to_direction(r, default_up(c[0])), default_up(c[1]));
        // A rotation keeps lengths and right angles: the rows are orthonormal.
        for (int i = 0; i < 3; ++i) {
            vec3 row{r.m[i][0], r.m[i][1], r.m[i][2]};
            EXPECT_NEAR(length(row), 1.0f, 1e-5f);
        }
        EXPECT_EQ(r.m[3][0], 0.0f);
        EXPECT_EQ(r.m[3][3], 1.0f);
    }
}

TEST(rotation_between, from_the_front_to_the_top_is_a_turn_about_x) {
    mat4 r = rotation_between_directions({0, 0, 7}, {0, 1, 0});
    mat4 expected = turn_about_x(-float(M_PI / 2));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(r.m[i][j], expected.m[i][j], 1e-6f) << i << "," << j;
}

TEST(rotation_between, a_zero_direction_gives_the_identity) {
    mat4 r = rotation_between_directions({0, 0, 0}, {0, 1, 0});
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(r.m[i][j], i == j ? 1.0f : 0.0f);
}

}  // namespace
}  // namespace host
