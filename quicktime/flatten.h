#pragma once
// Flattening: one self-contained movie file holding the movie and every sample it uses.
#include <cstdint>
#include <string>

#include "quicktime/data_reference.h"
#include "quicktime/base_names.h"
#include "quicktime/movie.h"

namespace quicktime {

struct flatten_options {
    bool movie_first = true;           // the movie atom before the media data
    bool enabled_tracks_only = false;  // leave disabled tracks out
    // Which files the movie's data references may name.
    reference_scope scope = reference_scope::movie_folder;
};

// Writes the movie to output_path, a track's chunks after another's, samples copied byte for
// byte, each run of chunks that follow each other in one file in one range, placed as
// flattened_layout.h says. The file is written under a partial name beside output_path and
// renamed over it only when complete; a failure leaves output_path as it was. Atom sizes and
// chunk offsets are 32-bit wherever they fit. Returns the flattened movie.
result<movie> flatten_movie(const movie& source, const std::string& output_path, const flatten_options& options);

}  // namespace quicktime
