#pragma once
// The module's one command: dialog, save dialog, capture loop over rows and columns, and the
// conversion of the rendered views into an object movie.
#include <cstdint>
#include <functional>
#include <optional>

#include "boundary/host_services.h"
#include "capture/capture_run.h"

namespace capture {

// Makes the object movie at output_path from the temporary movie, a grid of rows by columns
// views; true when it was written.
using object_movie_writer = std::function<bool(const char* temporary_path, const char* output_path,
                                               std::int16_t rows, std::int16_t columns)>;

// Runs the command on the host's scene, converting with write_object_movie. Answers the run
// as it ended, or nothing when the user declined a dialog. Host exceptions pass on.
std::optional<capture_run> run_capture_command(host_scene* scene, const object_movie_writer& write_object_movie);

}  // namespace capture
