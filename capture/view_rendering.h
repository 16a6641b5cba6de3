#pragma once
// One view of the orbit: the light pointed, the view or stereo pair rendered, one frame added.
#include "plugin/host_services.h"

void render_view(host_scene* scene);
