#pragma once
// One view of the orbit: the light pointed, the view or stereo pair rendered, one frame added.
#include "boundary/host_services.h"
#include "capture/capture_run.h"

namespace capture {

void render_view(host_scene* scene, const capture_run& run);

}  // namespace capture
