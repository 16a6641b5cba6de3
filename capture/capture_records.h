#pragma once
// The two module-wide records of one run: what the user chose, and the run's working state.
// One instance each with static storage, all zero at load; every run writes each field it
// uses before reading it, so nothing is carried from one run into the next.
#include <cstdint>
#include <ctime>

#include "capture/geometry.h"
#include "plugin/host_services.h"
#include "win32/windows_api.h"

struct capture_params_record {
    std::int32_t columns;
    std::int32_t rows;  // after halving for the upper hemisphere
    float column_step_deg;
    float row_step_deg;  // from the rows as entered
    bool stereo;
    std::int32_t stereo_method;  // 0 parallel, 1 cross
    float half_parallax_deg;
    bool light_follows;
    std::int32_t total_views;
};

struct capture_state_record {
    std::int32_t views_done;
    std::time_t start_time;
    HWND progress_window;
    float tilt_total_deg;
    float pan_total_deg;
    vec3 pivot;
    std::int32_t saved_camera_index;
    vec3 saved_light_dir;
    vec3 light_dir_rel;
    host_image_size saved_image_size;
    host_image_size pair_size;
};

extern capture_params_record capture_params;
extern capture_state_record capture_state;
