#pragma once
// Whether an object movie already at an output's name is the whole one a capture would make
// (gyrolume capture --skip-existing), so that a rerun of a catalogue leaves what is done.
#include <string>

namespace gyrolume_cli {

struct movie_grid {
    int rows = 0, columns = 0;
    int width = 0, height = 0;  // of one frame
};

// Why the movie at path is not a whole object movie of the grid: it cannot be read, is not an
// object movie, has another grid, frame size or number of frames, or its frames lie beyond the
// file's end. Empty when it is.
std::string whole_movie_refusal(const std::string& path, const movie_grid& grid);

}  // namespace gyrolume_cli
