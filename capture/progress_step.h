#pragma once
// One step of the progress dialog, with the views done and the seconds left in its title.
#include "boundary/host_services.h"
#include "capture/capture_run.h"

namespace capture {

// Advances the progress dialog by one and retitles its window; false when the user
// cancelled (any exception inside the step), true otherwise. Keeps the window it finds in
// the run's state.
bool step_progress(host_progress* progress, capture_run& run);

}  // namespace capture
