#pragma once
// One step of the progress dialog, with the views done and the seconds left in its title.
#include "plugin/host_services.h"

// Advances the progress dialog by one and retitles its window; false when the user
// cancelled (any exception inside the step), true otherwise.
bool step_progress(host_progress* progress);
