#pragma once
// The movie-file library speaks of its failures and of paths in the base's words.
#include "base/error.h"
#include "base/paths.h"

namespace quicktime {

using base::describe;
using base::error;
using base::invalid_data;
using base::result;
using base::status;
using base::unsupported;

using base::folder_of;
using base::folder_part;
using base::is_path_separator;

}  // namespace quicktime
