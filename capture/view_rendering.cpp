#include "capture/view_rendering.h"

#include "boundary/counted_ref.h"
#include "capture/capture_run.h"
#include "capture/geometry.h"

namespace capture {

namespace {

// Index of the camera object created last: presets come first, then objects by creation.
std::int32_t last_camera_index(host_scene* scene, host_camera* camera) {
    const std::int32_t objects = scene->camera_object_count(0, 0, 0);
    return objects + camera->preset_camera_count(0) - 1;
}

// The light turned as the rig has been turned by now: whole rows about X, then the columns
// of this row about Y.
void point_light(host_scene* scene, const capture_state& state) {
    counted_ref<host_light> light(scene->get_light(0));
    host_distant_light* entry = light->distant_light(0, 0);
    const mat4 pan = pivot_rotation({0, 0, 0}, {0, 1, 0}, static_cast<float>(state.pan_total_deg * deg_to_rad));
    const mat4 tilt =
        pivot_rotation({0, 0, 0}, {1, 0, 0}, static_cast<float>(state.tilt_total_deg * deg_to_rad));
    entry->set_direction(transform_point(pan, transform_point(tilt, state.light_dir_rel)), 0);
}

void render_mono(host_scene* scene) {
    counted_ref<host_rendering> rendering(scene->get_rendering(0));
    counted_ref<host_camera> camera(scene->get_camera(0));
    camera->select_camera(last_camera_index(scene, camera.get()), 0);
    rendering->render(0, 0);
    rendering->add_movie_frame(0);
}

// Each eye is rendered at w x h; a one-row strip at 2w x h then makes the renderer's current
// image the pair's size, and the two eye images are copied into its halves.
void render_stereo(host_scene* scene, const capture_state& state) {
    counted_ref<host_rendering> rendering(scene->get_rendering(0));
    rendering->set_image_size(state.saved_image_size, 0);
    counted_ref<host_camera> camera(scene->get_camera(0));
    const std::int32_t n = last_camera_index(scene, camera.get()) + 1;

    camera->select_camera(n - 1, 0);
    rendering->render(0, 0);
    counted_ref<host_image> right(rendering->rendered_image(0));
    camera->select_camera(n - 2, 0);
    rendering->render(0, 0);
    counted_ref<host_image> left(rendering->rendered_image(0));

    rendering->set_image_size(state.pair_size, 0);
    rendering->render_region({0, 0, state.pair_size.width, 1}, 0, 0);
    counted_ref<host_image> pair(rendering->rendered_image(0));

    host_pixel pixel{};
    for (std::int32_t y = 0; y < state.saved_image_size.height; ++y) {
        for (std::int32_t x = 0; x < state.saved_image_size.width; ++x) {
            left->get_pixel(x, y, &pixel, 0);
            pair->set_pixel(x, y, pixel, 0);
            right->get_pixel(x, y, &pixel, 0);
            pair->set_pixel(x + state.saved_image_size.width, y, pixel, 0);
        }
    }
    rendering->add_movie_frame(0);
    // Leaving scope releases the pair, the left and the right image (those the host gave),
    // then the camera, then the rendering interface.
}

}  // namespace

void render_view(host_scene* scene, const capture_run& run) {
    if (run.params.light_follows) point_light(scene, run.state);
    if (run.params.stereo) {
        render_stereo(scene, run.state);
    } else {
        render_mono(scene);
    }
}

}  // namespace capture
