#pragma once
// The HEIF library, loaded at first need.
#include <string>

#include "decoding/heif_library.h"

namespace decoding {

// Null, with `failure` saying why and which Debian package provides libheif, when it cannot be loaded.
const heif_library* load_heif_library(std::string& failure);

}  // namespace decoding
