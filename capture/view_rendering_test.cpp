/*
 * Checks the frames a run adds to the movie: which camera rendered them, how a stereo pair is put
 * together and where the light points. The tests go through run_command and not render_view,
 * because the cameras, image sizes and light direction that rendering relies on come from the
 * command's set-up. The recording host keeps its calls and frames, which are examined after the
 * tear-down, so restored settings can be checked as well.
 */
#include "capture/view_rendering.h"

#include <gtest/gtest.h>

#include <cmath>

#include "capture/command.h"
#include "tests/recording_host/capture_fixture.h"

namespace capture {

namespace {

using view_rendering_test = capture_test;
using strings = std::vector<std::string>;

constexpr double pi = 3.14159265358979323846;

// d turned about X by a, then about Y by b (degrees), about the origin.
vec3 tilted_then_turned(vec3 d, double a_deg, double b_deg) {
    // Worked out in double without the matrices of the code under test, so an error there cannot
    // cancel out. The order matters: with both angles at 90, {0, 0, 1} tilts to {0, -1, 0} and the
    // turn leaves it there, while turning first would end at {1, 0, 0}.
    const double a = a_deg * pi / 180, b = b_deg * pi / 180;
    const double y1 = d.y * std::cos(a) - d.z * std::sin(a), z1 = d.y * std::sin(a) + d.z * std::cos(a);
    return {float(d.x * std::cos(b) + z1 * std::sin(b)), float(y1), float(-d.x * std::sin(b) + z1 * std::cos(b))};
}

}  // namespace

TEST_F(view_rendering_test, mono_renders_once_and_adds_one_frame_per_view_at_the_image_size) {
    answer(2, 3);
    run_command(host.scene());
    EXPECT_EQ(count_of("rendering.render"), 6u);
    EXPECT_EQ(count_of("rendering.add_movie_frame"), 6u);
    EXPECT_EQ(count_of("rendering.render_region"), 0u);
    EXPECT_EQ(count_of("rendering.rendered_image"), 0u);
    // Only the tear-down sets the image size, back to what it was.
    ASSERT_EQ(count_of("rendering.set_image_size"), 1u);
    EXPECT_GT(index_of("rendering.set_image_size"), index_of("rendering.close_movie_output"));
    for (const recording::frame_record& frame : host.frames) {
        EXPECT_EQ(frame.image.width, 4);
        EXPECT_EQ(frame.image.height, 3);
        // Index 3 is the camera created last, with presets and camera objects counted together.
        EXPECT_EQ(frame.camera_index, 3);
    }
}

TEST_F(view_rendering_test, stereo_frames_hold_the_two_views_side_by_side_pixel_for_pixel) {
    struct stereo_case {
        const char* name;
        std::int32_t method;
        float camera_l_side;  // sign of CameraL's x at the start
    } cases[] = {{"parallel", 0, -1}, {"cross", 1, +1}};
    for (const stereo_case& c : cases) {
        SCOPED_TRACE(c.name);
        recording::scene_model fresh;
        fresh.presets[1] = {"user", {0, 0, 10}, {0, 0, 0}, 1, 0};
        fresh.answers.ints[rows_id] = 2;
        fresh.answers.ints[columns_id] = 2;
        fresh.answers.bools[stereo_id] = true;
        fresh.answers.ints[method_id] = c.method;
        run_command(fresh.scene());

        ASSERT_EQ(fresh.frames.size(), 4u);
        for (const recording::frame_record& frame : fresh.frames) {
            ASSERT_EQ(frame.image.width, 8);
            ASSERT_EQ(frame.image.height, 3);
            for (std::int32_t y = 0; y < 3; ++y) {
                for (std::int32_t x = 0; x < 4; ++x) {
                    // {camera index, x, y}: n - 2 = 3 (CameraL) on the left, n - 1 = 4 on the right.
                    const host_pixel left = frame.image.at(x, y), right = frame.image.at(x + 4, y);
                    // A pixel carries its camera index and its position in the eye image. Red
                    // therefore exposes swapped eyes, and green and blue a shifted copy: column 5
                    // of the pair must hold column 1 of the right eye.
                    EXPECT_EQ(left.r, 3);
                    EXPECT_EQ(right.r, 4);
                    EXPECT_EQ(left.g, x);
                    EXPECT_EQ(right.g, x);
                    EXPECT_EQ(left.b, y);
                    EXPECT_EQ(right.b, y);
                }
            }
        }
        // The first frame was rendered with CameraL on its side of the pivot.
        EXPECT_EQ(std::signbit(fresh.frames[0].eye.x), c.camera_l_side < 0);
        // The right eye is rendered first and the left second, and the one-row strip follows with
        // the left camera still selected, hence 3 and not 4.
        EXPECT_EQ(fresh.frames[0].camera_index, 3);
        const std::vector<recording::host_call> strips = fresh.calls_named("rendering.render_region");
        ASSERT_EQ(strips.size(), 4u);
        EXPECT_EQ(strips[0].arguments, (strings{"0", "0", "8", "1", "0", "0"}));
        EXPECT_EQ(fresh.pixel_faults, 0);
        // Rendering leaves camera 3 selected, so 1 shows that the selection was changed back
        // before the run ended.
        EXPECT_EQ(fresh.current_camera, 1);
        EXPECT_TRUE(fresh.reference_faults().empty());
    }
}

TEST_F(view_rendering_test, stereo_with_an_empty_image_copies_nothing_and_still_adds_the_frame) {
    const host_image_size sizes[] = {{0, 3}, {4, 0}};
    for (const host_image_size size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        recording::scene_model fresh;
        fresh.image_size = size;
        fresh.answers.ints[rows_id] = 1;
        fresh.answers.ints[columns_id] = 2;
        fresh.answers.bools[stereo_id] = true;
        run_command(fresh.scene());
        EXPECT_EQ(fresh.frames.size(), 2u);
        EXPECT_TRUE(fresh.calls_named("image.get_pixel").empty());
        EXPECT_TRUE(fresh.calls_named("image.set_pixel").empty());
        // The 4 x 0 case is the telling one: the pair is 8 wide, so a width of 4 means the size
        // was put back. For 0 x 3 both widths are 0.
        EXPECT_EQ(fresh.image_size.width, size.width);
        EXPECT_TRUE(fresh.reference_faults().empty());
    }
}

TEST_F(view_rendering_test, the_light_of_view_r_c_is_tilted_r_rows_then_turned_c_columns) {
    answer(3, 4);
    host.answers.bools[light_follows_id] = true;
    // A unit vector with no zero component, so a quarter turn about either axis visibly changes
    // it.
    host.light_direction = {0.48f, -0.6f, -0.64f};
    run_command(host.scene());

    // What the set-up made of the light, read from the first direction it was given.
    const std::vector<recording::host_call> directions = host.calls_named("distant_light.set_direction");
    ASSERT_EQ(directions.size(), 1u + 12u + 1u);  // set-up, one per view, tear-down
    ASSERT_EQ(host.frames.size(), 12u);
    // Still the set-up's value after the run: each view turns this fixed vector by the total
    // angles and never stores the result, so rounding does not build up from view to view.
    const vec3 start = capture.state.light_dir_rel;
    EXPECT_EQ(directions[0].arguments[0], recording::text(start));
    EXPECT_EQ(directions[1].arguments[0], recording::text(start));  // the first view: exactly as set up
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(::testing::Message() << "row " << r << " column " << c);
            const vec3 expected = tilted_then_turned(start, r * 90.0, c * 90.0);
            // Frames come row by row: row 1, column 2 is frame 6.
            const vec3 light = host.frames[std::size_t(r * 4 + c)].light_direction;
            EXPECT_NEAR(light.x, expected.x, 1e-5);
            EXPECT_NEAR(light.y, expected.y, 1e-5);
            EXPECT_NEAR(light.z, expected.z, 1e-5);
        }
    }
    // Compared as exact text, so the tear-down must give back the original direction; one
    // recovered by turning the light back could differ by rounding.
    EXPECT_EQ(directions.back().arguments[0], recording::text(vec3{0.48f, -0.6f, -0.64f}));
}

}  // namespace capture
