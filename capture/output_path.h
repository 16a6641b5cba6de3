#pragma once
// The save dialog, and the temporary movie path beside it.
#include "win32/path_buffer.h"

namespace capture {

// Both arguments are buffers of path_buffer_size bytes. On return output_path holds the
// file the user chose, or is empty when the run is to end as if the user had cancelled;
// when it is not empty, temp_movie_path holds a fresh empty file in the temporary folder,
// made by this call, that bears the chosen file's name (or one like it, with its extension)
// and is neither an existing file nor the output.
void ask_output_path(char* output_path, char* temp_movie_path);

}  // namespace capture
