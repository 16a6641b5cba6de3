#pragma once
// The capture's own cameras in the scene, and the renderer's movie output around them.
#include "boundary/host_services.h"
#include "capture/capture_run.h"

namespace capture {

// Places "CameraL" (and "CameraR" in stereo) straight above the current camera's target,
// gathers them into the part "Container" and, when the light follows, turns the distant
// light for the rig's start position. Opens the scene-change bracket.
void set_up_rig(host_scene* scene, capture_run& run);

// Saves the image size, doubles its width for stereo and opens the movie output on path.
void start_movie_output(host_scene* scene, const char* temp_movie_path, capture_run& run);

// Closes the movie output and restores image size, camera, light and scene.
void tear_down_rig(host_scene* scene, const capture_run& run);

}  // namespace capture
