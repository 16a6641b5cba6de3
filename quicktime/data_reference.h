#pragma once
// Where a media's samples are: its own file, or another file named by a URL data reference.
#include <cstdint>
#include <string>

#include "quicktime/base_names.h"
#include "quicktime/movie.h"

namespace quicktime {

// Which files a movie's data references may name. A movie someone else made may name any
// file on the machine, whose bytes a conversion would copy into its output: such a movie
// reads only its own file and the files in its folder and below.
enum class reference_scope {
    movie_folder,  // the movie's own file, or a file in its folder or below
    anywhere,      // a movie this library made, or one the user trusts
};

// A reference to the samples in the file at path, which should be absolute.
data_reference file_data_reference(const std::string& path);

// The real path (links and ".." resolved) of the existing file that the media's data reference
// index (1-based) names. A relative URL is taken from the movie's folder.
result<std::string> data_reference_path(const media& m, std::uint16_t index, reference_scope scope);

}  // namespace quicktime
