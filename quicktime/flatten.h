#pragma once
// Flattening: one self-contained movie file holding the movie and every sample it uses.
#include <cstdint>
#include <string>

#include "quicktime/data_reference.h"
#include "quicktime/error.h"
#include "quicktime/movie.h"

namespace quicktime {

struct flatten_options {
    bool movie_first = true;           // the movie atom before the media data
    bool enabled_tracks_only = false;  // leave disabled tracks out
    // Which files the movie's data references may name.
    reference_scope scope = reference_scope::movie_folder;
};

// Writes the movie to output_path, a track's chunks after another's, samples copied byte for
// byte in large blocks. The file is written under a partial name beside output_path and
// renamed over it only when complete; a failure leaves output_path as it was. Atom sizes and
// chunk offsets are 32-bit wherever they fit. Returns the flattened movie.
struct flattened_layout {
    std::vector<std::uint8_t> movie_atom;
    std::uint64_t padding = 0;  // bytes of a 'free' atom before the media data; 0 for none
};

// Sets the chunk offsets of flat, whose tracks hold the chunks of originals, for a file of
// ftyp, then moov, free padding and mdat (or ftyp, padding, mdat and moov). The padding puts
// the data at the same place within a page as the first source chunk, which lets the system
// copy whole pages.
flattened_layout lay_out_flattened(movie& flat, const std::vector<const sample_table*>& originals,
                                   bool movie_first);

result<movie> flatten_movie(const movie& source, const std::string& output_path, const flatten_options& options);

}  // namespace quicktime
