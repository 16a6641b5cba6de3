/*
 * Runs the rig code against a recording scene and compares the cameras, light, image size and
 * calls it leaves behind. The cases on placement and on turning the light set the parameters
 * directly and call set_up_rig, some with start_movie_output after it; they stop there, before any
 * tear-down. The cases on untouched and restored state go through run_command, which takes its
 * answers from the scene, so that tear-down runs as part of a whole capture.
 */
#include "capture/camera_rig.h"

#include <gtest/gtest.h>

#include <cmath>

#include "capture/command.h"
#include "capture/geometry.h"
#include "tests/recording_host/capture_fixture.h"

namespace capture {

namespace {

using strings = std::vector<std::string>;

// Sides of 6 and 8 give a distance of 10 and the direction (0.6, 0, 0.8), numbers that the cases
// below rely on.
class camera_rig_test : public capture_test {
protected:
    // The user's camera aims at the origin from 10 away.
    camera_rig_test() { host.presets[1] = {"user", {6, 0, 8}, {0, 0, 0}, 1.5f, 0}; }

    void params(bool stereo, std::int32_t method, bool light_follows) {
        capture.params.stereo = stereo;
        capture.params.stereo_method = method;
        capture.params.half_parallax_deg = 2;
        capture.params.light_follows = light_follows;
    }
    const recording::camera_record& camera(const std::string& name) { return host.find(name)->camera; }
};

void expect_near(vec3 actual, vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Summed in double, so that the sum adds no float rounding to checks as tight as 1e-6.
double dot(vec3 a, vec3 b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

}  // namespace

TEST_F(camera_rig_test, mono_puts_camera_l_alone_above_the_pivot_inside_container) {
    params(false, 0, false);
    set_up_rig(host.scene(), capture);

    EXPECT_TRUE(host.exists("CameraL"));
    EXPECT_FALSE(host.exists("CameraR"));
    ASSERT_TRUE(host.exists("Container"));
    EXPECT_EQ(host.parent_of("CameraL"), host.find("Container"));
    EXPECT_EQ(host.parent_of("Container"), nullptr);
    // The offset is 0 in mono and the user's distance of 10 goes straight up from the pivot, so
    // the comparison allows no tolerance.
    expect_near(camera("CameraL").eye, {0, 10, 0}, 0);
    expect_near(camera("CameraL").target, {0, 0, 0}, 0);
    // Its placement is turned by the identity.
    ASSERT_EQ(count_of("shape.transform"), 1u);
    EXPECT_EQ(host.calls_named("shape.transform")[0].arguments, (strings{"CameraL", recording::text(identity_matrix()), "0"}));

    // Index 3 (after three presets) alone gets the user's zoom and the mode 2.
    EXPECT_EQ(host.camera_at(3).zoom, 1.5f);
    EXPECT_EQ(host.camera_at(3).mode, 2);
    for (int preset = 0; preset < 3; ++preset) EXPECT_EQ(host.presets[preset].mode, 0);
    EXPECT_EQ(count_of("camera.set_camera_mode"), 1u);
    EXPECT_EQ(host.current_camera, 1);
    EXPECT_EQ(capture.state.saved_camera_index, 1);
    expect_near(capture.state.pivot, {0, 0, 0}, 0);
    EXPECT_EQ(capture.state.tilt_total_deg, 0);
    EXPECT_EQ(capture.state.pan_total_deg, 0);
    // One bracket is still open: tear_down_rig, which closes it, does not run here.
    EXPECT_EQ(host.scene_change_depth, 1);
    EXPECT_TRUE(host.reference_faults().empty());

    start_movie_output(host.scene(), "/nowhere/movie.mov", capture);
    // The pair size is worked out in mono too, 2 * 4 by 3, but is not applied to the renderer.
    EXPECT_EQ(count_of("rendering.set_image_size"), 0u);
    EXPECT_EQ(capture.state.saved_image_size.width, 4);
    EXPECT_EQ(capture.state.pair_size.width, 8);
    EXPECT_EQ(capture.state.pair_size.height, 3);
    EXPECT_EQ(host.movie_paths, strings{"/nowhere/movie.mov"});
}

TEST_F(camera_rig_test, stereo_sets_the_two_cameras_apart_by_the_parallax) {
    struct stereo_case {
        const char* name;
        std::int32_t method;
        // Turning (0, 10, 0) about Z by +2 degrees gives x = -10 sin 2 = -0.349 and y = 10 cos 2 =
        // 9.994; method 1 turns the other way, which flips the sign of x and leaves y alone.
        float camera_l_x;
    } cases[] = {{"parallel", 0, -0.349f}, {"cross", 1, 0.349f}};
    for (const stereo_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a scene without the other's cameras, since they are looked up by name
        // and index; capture is reused, as set_up_rig overwrites the state it needs.
        recording::scene_model fresh;
        fresh.presets[1] = {"user", {6, 0, 8}, {0, 0, 0}, 1.5f, 0};
        params(true, c.method, false);
        set_up_rig(fresh.scene(), capture);

        const recording::camera_record& left = fresh.find("CameraL")->camera;
        const recording::camera_record& right = fresh.find("CameraR")->camera;
        expect_near(left.eye, {c.camera_l_x, 9.994f, 0});
        expect_near(right.eye, {-c.camera_l_x, 9.994f, 0});
        expect_near(left.target, {0, 0, 0}, 1e-6f);
        expect_near(right.target, {0, 0, 0}, 1e-6f);
        EXPECT_EQ(fresh.parent_of("CameraR"), fresh.find("Container"));
        EXPECT_EQ(fresh.parent_of("CameraL"), fresh.find("Container"));
        // Index n - 2 is CameraL, n - 1 CameraR; both get zoom and mode.
        EXPECT_EQ(&fresh.camera_at(3), &left);
        EXPECT_EQ(&fresh.camera_at(4), &right);
        EXPECT_EQ(left.zoom, 1.5f);
        EXPECT_EQ(right.zoom, 1.5f);
        EXPECT_EQ(left.mode, 2);
        EXPECT_EQ(right.mode, 2);
        EXPECT_EQ(fresh.current_camera, 1);

        start_movie_output(fresh.scene(), "/nowhere/movie.mov", capture);
        EXPECT_EQ(fresh.image_size.width, 8);
        EXPECT_EQ(fresh.image_size.height, 3);
        // The doubled size must be in force before the output opens.
        EXPECT_LT(first_call_index(fresh, "rendering.set_image_size"), first_call_index(fresh, "rendering.open_movie_output"));
    }
}

TEST_F(camera_rig_test, the_light_is_turned_as_the_rig_stands_to_the_user_camera) {
    params(false, 0, true);
    const vec3 light{0.48f, -0.6f, -0.64f};
    host.light_direction = light;
    set_up_rig(host.scene(), capture);

    expect_near(capture.state.saved_light_dir, light, 0);
    const vec3 eye_direction{0.6f, 0, 0.8f};
    // A rotation carrying the eye direction onto +Y keeps the angle between it and the light.
    EXPECT_NEAR(dot(capture.state.light_dir_rel, {0, 1, 0}), dot(light, eye_direction), 1e-6);
    EXPECT_NEAR(dot(capture.state.light_dir_rel, capture.state.light_dir_rel), dot(light, light), 1e-6);
    expect_near(host.light_direction, capture.state.light_dir_rel, 0);
    ASSERT_EQ(count_of("scene.rotation_between"), 1u);
    EXPECT_EQ(host.calls_named("scene.rotation_between")[0].arguments,
              (strings{recording::text(vec3{0.6f, 0, 0.8f}), "(0, 1, 0)", "0"}));
    EXPECT_TRUE(host.reference_faults().empty());
}

// The eye stands 5 above its target, so its direction is +Y already and the rotation runs from +Y
// to itself, where a cross product yields no axis to turn about. The light's Y must come through
// unchanged.
TEST_F(camera_rig_test, a_camera_straight_above_its_target_keeps_the_light_height) {
    host.presets[1] = {"user", {1, 7, 2}, {1, 2, 2}, 1, 0};
    params(false, 0, true);
    host.light_direction = {0.3f, -0.8f, 0.52f};
    set_up_rig(host.scene(), capture);
    EXPECT_EQ(capture.state.light_dir_rel.y, -0.8f);
}

TEST_F(camera_rig_test, a_light_that_does_not_follow_is_never_touched) {
    answer(2, 3);
    host.answers.bools[stereo_id] = true;
    run_command(host.scene());
    for (const recording::host_call& call : host.calls) {
        EXPECT_NE(call.name, "scene.get_light");
        EXPECT_NE(call.name.rfind("distant_light.", 0), 0u) << call.name;
    }
    // Shows that the capture did render, so the loop above did not pass merely for want of calls.
    EXPECT_FALSE(host.frames.empty());
}

TEST_F(camera_rig_test, a_tear_down_after_a_cancel_restores_what_a_complete_run_restores) {
    struct restore_case {
        bool stereo, light_follows;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const restore_case& c : cases) {
        // 0 lets the run finish with 2 * 3 = 6 frames; 2 ends it after two frames. Both must leave
        // the same scene behind.
        for (int cancel_at : {0, 2}) {
            SCOPED_TRACE(::testing::Message() << "stereo " << c.stereo << " light " << c.light_follows
                                              << " cancel at " << cancel_at);
            recording::scene_model fresh;
            fresh.answers.ints[rows_id] = 2;
            fresh.answers.ints[columns_id] = 3;
            fresh.answers.bools[stereo_id] = c.stereo;
            fresh.answers.bools[light_follows_id] = c.light_follows;
            fresh.cancel_at_step = cancel_at;
            const vec3 light = fresh.light_direction = {0.48f, -0.6f, -0.64f};
            run_command(fresh.scene());

            EXPECT_EQ(fresh.frames.size(), cancel_at ? 2u : 6u);
            EXPECT_EQ(fresh.image_size.width, 4);
            EXPECT_EQ(fresh.image_size.height, 3);
            EXPECT_EQ(fresh.current_camera, 1);
            // Compared without tolerance, because tear-down writes the saved vector back instead
            // of rotating the light a second time.
            expect_near(fresh.light_direction, light, 0);
            EXPECT_FALSE(fresh.exists("Container"));
            EXPECT_TRUE(fresh.camera_objects().empty());
            EXPECT_EQ(fresh.scene_change_depth, 0);
            EXPECT_FALSE(fresh.movie_open);
            EXPECT_TRUE(fresh.reference_faults().empty());
        }
    }
}

}  // namespace capture
