#pragma once
// The number of files the process may hold open at once.
#include <cstddef>

namespace gyrolume_cli {

// Raises the soft limit toward count, as far as the hard limit lets it: a movie of pictures keeps
// each picture open while it is copied, and systems set the soft limit as low as 1024.
void allow_open_files(std::size_t count);

}  // namespace gyrolume_cli
