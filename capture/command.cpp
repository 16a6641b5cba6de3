#include "capture/command.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "boundary/counted_ref.h"
#include "boundary/dialog_texts.h"
#include "capture/camera_rig.h"
#include "capture/capture_run.h"
#include "capture/geometry.h"
#include "capture/output_path.h"
#include "capture/progress_step.h"
#include "capture/view_rendering.h"
#include "win32/windows_api.h"

namespace capture {

namespace {

// The handles of the seven items read back.
struct dialog_items {
    host_dialog_item columns, rows, upper_hemisphere, light_follows, stereo, stereo_method, parallax;
};

dialog_items build_dialog(host_dialog* dialog) {
    dialog->set_title("Gyrolume", 0);
    dialog_items items;
    // The ids are the dialog's own, out of sequence.
    items.columns = dialog->append_item(host_item_int, divisions_across, 0, frames_unit);
    items.rows = dialog->append_item(host_item_int, divisions_down, 1, frames_unit);
    items.upper_hemisphere = dialog->append_item(host_item_bool, upper_hemisphere_only, 2, nullptr);
    items.light_follows = dialog->append_item(host_item_bool, light_moves, 8, nullptr);
    dialog->append_item(host_item_group_begin, stereoscopic, 6, nullptr);
    items.stereo = dialog->append_item(host_item_bool, stereoscopic, 5, nullptr);
    items.stereo_method = dialog->append_item(host_item_choice, method_choices, 3, nullptr);
    items.parallax = dialog->append_item(host_item_float, parallax_label, 4, degrees_unit);
    dialog->append_item(host_item_group_end, stereoscopic, 7, nullptr);
    dialog->set_int(items.columns, 24, 0);
    dialog->set_int(items.rows, 13, 0);
    dialog->set_float(items.parallax, 4.0f, 0);
    return items;
}

// Reads the answers back and derives the steps; the row step comes from the rows as entered.
capture_params read_params(host_dialog* dialog, const dialog_items& items) {
    capture_params params;
    bool upper_hemisphere = false;
    float parallax = 0;
    dialog->get_int(items.columns, &params.columns, 0);
    dialog->get_int(items.rows, &params.rows, 0);
    dialog->get_bool(items.upper_hemisphere, &upper_hemisphere, 0);
    dialog->get_selection(items.stereo_method, &params.stereo_method, 0);
    dialog->get_float(items.parallax, &parallax, 0);
    params.half_parallax_deg = parallax * 0.5f;
    dialog->get_bool(items.stereo, &params.stereo, 0);
    dialog->get_bool(items.light_follows, &params.light_follows, 0);

    // A zero divisor gives an infinite step, as floating point has it.
    params.row_step_deg = static_cast<float>(180.0 / (double(params.rows) - 1));
    params.column_step_deg = static_cast<float>(360.0 / params.columns);
    if (upper_hemisphere) {
        const std::div_t half = std::div(params.rows, 2);
        params.rows = half.quot + (half.rem > 0 ? 1 : 0);
    }
    // The 32-bit product, wrapping as the processor does rather than overflowing.
    params.total_views =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(params.rows) * static_cast<std::uint32_t>(params.columns));
    return params;
}

// Every turn goes on top of the rig's current placement; "Container" is looked up each time.
void turn_container(host_scene* scene, vec3 pivot, vec3 axis, float step_deg) {
    const mat4 m = pivot_rotation(pivot, axis, static_cast<float>(step_deg * deg_to_rad));
    bool found = false;
    scene->find_shape("Container", &found)->transform(m, 0);
}

// Columns inside rows, until the last row or a cancel.
void capture_views(host_scene* scene, host_progress* progress, capture_run& run) {
    for (std::int32_t row = 0; row < run.params.rows; ++row) {
        for (std::int32_t column = 0; column < run.params.columns; ++column) {
            render_view(scene, run);
            ++run.state.views_done;
            turn_container(scene, run.state.pivot, {0, 1, 0}, run.params.column_step_deg);
            run.state.pan_total_deg += run.params.column_step_deg;
            if (!step_progress(progress, run)) return;
        }
        turn_container(scene, run.state.pivot, {1, 0, 0}, run.params.row_step_deg);
        run.state.tilt_total_deg += run.params.row_step_deg;
        run.state.pan_total_deg = 0;
    }
}

}  // namespace

std::optional<capture_run> run_capture_command(host_scene* scene, const object_movie_writer& write_object_movie) {
    counted_ref<host_dialog> dialog(scene->create_dialog(0, 0));
    const dialog_items items = build_dialog(dialog.get());
    if (!dialog->ask(0, 0)) return std::nullopt;

    char output_path[path_buffer_size];
    char temp_movie_path[path_buffer_size];
    ask_output_path(output_path, temp_movie_path);
    if (!output_path[0]) return std::nullopt;

    capture_run run;
    run.params = read_params(dialog.get(), items);
    set_up_rig(scene, run);
    // Declared after the dialog, so released before it on every path.
    counted_ref<host_progress> progress(scene->create_progress("progress", 0));
    progress->set_range(0, run.params.total_views, 0);
    progress->set_position(0, 0);
    start_movie_output(scene, temp_movie_path, run);

    run.state.start_time = std::time(nullptr);
    capture_views(scene, progress.get(), run);

    tear_down_rig(scene, run);
    // The temporary movie holds every rendered frame: it goes only once the object movie
    // has been made from it.
    if (write_object_movie(temp_movie_path, output_path, static_cast<std::int16_t>(run.params.rows),
                           static_cast<std::int16_t>(run.params.columns)))
        DeleteFileA(temp_movie_path);
    return run;
}

}  // namespace capture
