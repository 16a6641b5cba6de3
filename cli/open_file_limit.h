#pragma once
// The number of files the process may hold open at once.
#include <cstddef>

namespace gyrolume_cli {

// Raises the soft limit toward count, as far as the hard limit lets it: a movie of pictures keeps
// each picture open until it is copied, and systems set the soft limit as low as 1024. Answers
// the limit now in force (count or more when the system sets none).
std::size_t allow_open_files(std::size_t count);

}  // namespace gyrolume_cli
