#pragma once
// Where a media's samples are: its own file, or another file named by a URL data reference.
#include <cstdint>
#include <string>

#include "quicktime/error.h"
#include "quicktime/movie.h"

namespace quicktime {

// A reference to the samples in the file at path.
data_reference file_data_reference(const std::string& path);

// The path of the file that the media's data reference index (1-based) names.
result<std::string> data_reference_path(const media& m, std::uint16_t index);

}  // namespace quicktime
