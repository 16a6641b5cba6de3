#pragma once
// The module's one command: dialog, save dialog, capture loop over rows and columns, and the
// conversion of the rendered views into an object movie.
#include "plugin/host_services.h"

void run(host_scene* scene);
