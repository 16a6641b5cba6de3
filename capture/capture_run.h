#pragma once
// One run of the capture command: what the user chose, and the run's working state. The
// command builds one capture_run and hands it to every step; nothing of it outlives the run.
#include <cstdint>
#include <ctime>

#include "boundary/host_services.h"
#include "boundary/vector_types.h"
#include "win32/windows_api.h"

namespace capture {

struct capture_params {
    std::int32_t columns = 0;
    std::int32_t rows = 0;  // after halving for the upper hemisphere
    float column_step_deg = 0;
    float row_step_deg = 0;  // from the rows as entered
    bool stereo = false;
    std::int32_t stereo_method = 0;  // 0 parallel, 1 cross
    float half_parallax_deg = 0;
    bool light_follows = false;
    std::int32_t total_views = 0;
};

struct capture_state {
    std::int32_t views_done = 0;
    std::time_t start_time = 0;
    HWND progress_window = nullptr;
    float tilt_total_deg = 0;
    float pan_total_deg = 0;
    vec3 pivot{};
    std::int32_t saved_camera_index = 0;
    vec3 saved_light_dir{};
    vec3 light_dir_rel{};
    host_image_size saved_image_size{};
    host_image_size pair_size{};
};

struct capture_run {
    capture_params params;
    capture_state state;
};

}  // namespace capture
