/*
 * Builds the capture's own cameras above the point the user's camera looks at, opens the movie
 * output, at double width for stereo, and afterwards puts the scene back. The steps share
 * run.state: set_up_rig saves the selected camera and, if it turns it, the light;
 * start_movie_output saves the image size; tear_down_rig reads them. So tear_down_rig needs both
 * to have run on the same run, with the parameters unchanged in between.
 */
#include "capture/camera_rig.h"

#include "boundary/counted_ref.h"
#include "capture/capture_run.h"
#include "capture/geometry.h"

namespace capture {

namespace {

constexpr std::int32_t rig_camera_mode = 2;

// The signed turn of CameraL; CameraR takes its negative. With a half parallax of 2 degrees,
// method 0 gives CameraL +2 and CameraR -2, and another method swaps the two sides.
float rig_offset_deg(const capture_params& params) {
    if (!params.stereo) return 0;
    return params.stereo_method == 0 ? params.half_parallax_deg : -params.half_parallax_deg;
}

// A rig camera straight above the pivot at the given distance, aimed at it, then turned
// about Z through the pivot by the offset.
void place_rig_camera(host_scene* scene, vec3 pivot, const char* name, float distance, float offset_deg) {
    scene->reset_active(0);
    host_shape* shape = scene->create_camera_object({pivot.x, pivot.y + distance, pivot.z}, pivot, name, 0);
    // The axis passes through the pivot, so the turn moves the eye along a circle and changes
    // neither its distance nor its target.
    shape->transform(pivot_rotation(pivot, {0, 0, 1}, static_cast<float>(offset_deg * deg_to_rad)), 0);
}

// Zoom and mode go to the selected camera, so the selection stays on index and the caller has to
// select the user's camera again.
void prepare_rig_camera(host_camera* camera, std::int32_t index, float zoom) {
    camera->select_camera(index, 0);
    camera->set_zoom(0, zoom, 0);
    camera->set_camera_mode(rig_camera_mode, 0);
}

void adopt_into_part(host_scene* scene, const char* name) {
    bool found = false;
    host_shape* shape = scene->find_shape(name, &found);
    scene->activate_shape(shape->shape_handle(0, 0));
    scene->adopt_active(0, 0);
}

// Turns the light so that it stands to the rig's start position as it stood to the user's
// camera: the rotation carrying the eye's direction onto +Y, where the rig cameras stand.
void turn_light_for_rig(host_scene* scene, vec3 eye, capture_state& state) {
    counted_ref<host_light> light(scene->get_light(0));
    host_distant_light* entry = light->distant_light(0, 0);
    vec3 scratch{};
    const vec3 direction = *entry->get_direction(&scratch, 0);
    // Kept unturned: tear_down_rig writes this value back instead of undoing the rotation.
    state.saved_light_dir = direction;
    state.light_dir_rel = direction;
    const vec3 pivot = state.pivot;
    const vec3 v = normalize({static_cast<float>(double(eye.x) - pivot.x), static_cast<float>(double(eye.y) - pivot.y),
                              static_cast<float>(double(eye.z) - pivot.z)});
    mat4 m{};
    scene->rotation_between(&m, v, {0, 1, 0}, 0);
    state.light_dir_rel = transform_point(m, state.light_dir_rel);
    entry->set_direction(state.light_dir_rel, 0);
}

}  // namespace

void set_up_rig(host_scene* scene, capture_run& run) {
    scene->begin_scene_change(0);
    counted_ref<host_camera> camera(scene->get_camera(0));
    vec3 scratch{};
    // Copied by value, because the next call is handed the same scratch.
    const vec3 eye = *camera->get_eye(&scratch, 0, 0);
    run.state.pivot = *camera->get_target(&scratch, 0, 0);
    const float zoom = camera->get_zoom(0, 0);
    const vec3 pivot = run.state.pivot;
    const float distance = point_distance(eye.x, eye.y, eye.z, pivot.x, pivot.y, pivot.z);

    if (run.params.light_follows) turn_light_for_rig(scene, eye, run.state);

    const float offset_deg = rig_offset_deg(run.params);
    place_rig_camera(scene, pivot, "CameraL", distance, offset_deg);
    if (run.params.stereo) place_rig_camera(scene, pivot, "CameraR", distance, -offset_deg);

    // The rig cameras are numbered after the presets, in order of creation. With three presets,
    // stereo gives n = 5, so CameraL is 3 (n - 2) and CameraR 4 (n - 1); in mono n = 4 and CameraL
    // is n - 1.
    const std::int32_t objects = scene->camera_object_count(0, 0, 0);
    const std::int32_t n = objects + camera->preset_camera_count(0);
    // Read before prepare_rig_camera changes the selection.
    run.state.saved_camera_index = camera->current_camera(0);
    prepare_rig_camera(camera.get(), n - 1, zoom);
    if (run.params.stereo) prepare_rig_camera(camera.get(), n - 2, zoom);
    camera->select_camera(run.state.saved_camera_index, 0);

    // Gather the rig cameras into "Container", so that turning or removing it moves them.
    scene->reset_active(0);
    scene->create_part("Container", 0);
    if (run.params.stereo) adopt_into_part(scene, "CameraR");
    adopt_into_part(scene, "CameraL");
    bool found = false;
    host_shape* container = scene->find_shape("Container", &found);
    scene->activate_shape(container->shape_handle(0, 0));
    scene->finish_part(0);

    run.state.tilt_total_deg = 0;
    run.state.pan_total_deg = 0;
}

void start_movie_output(host_scene* scene, const char* temp_movie_path, capture_run& run) {
    counted_ref<host_rendering> rendering(scene->get_rendering(0));
    host_image_size scratch{};
    const host_image_size size = *rendering->get_image_size(&scratch, 0);
    run.state.saved_image_size = size;
    run.state.pair_size = {2 * size.width, size.height};
    // Comes before open_movie_output, so that the output opens with the doubled width in force: 4
    // x 3 becomes 8 x 3.
    if (run.params.stereo) rendering->set_image_size(run.state.pair_size, 0);
    scene->reset_active(0);
    rendering->open_movie_output(&temp_movie_path, 0);
}

void tear_down_rig(host_scene* scene, const capture_run& run) {
    counted_ref<host_rendering> rendering(scene->get_rendering(0));
    rendering->close_movie_output(0);
    rendering->set_image_size(run.state.saved_image_size, 0);
    counted_ref<host_camera> camera(scene->get_camera(0));
    camera->select_camera(run.state.saved_camera_index, 0);
    if (run.params.light_follows) {
        counted_ref<host_light> light(scene->get_light(0));
        light->distant_light(0, 0)->set_direction(run.state.saved_light_dir, 0);
    }
    bool found = false;
    // Takes the rig cameras with it, since set_up_rig gathered them into this part.
    scene->find_shape("Container", &found)->remove(0);
    scene->reset_active(0);
    scene->end_scene_change(0);
    // Leaving scope releases the camera, then the rendering interface.
}

}  // namespace capture
