#pragma once
// The host's movie output: a linear QuickTime movie, one encoded sample per frame, written
// with the movie-file library as the frames come.
#include "host/movie_output/movie_output_settings.h"
#include "host/movie_output/movie_sink.h"

namespace host {

// Opening fails, and each frame or the finish fails, with host_error naming the file.
movie_sink_factory movie_file_output(movie_output_settings settings);

}  // namespace host
