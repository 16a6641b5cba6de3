#pragma once
// The decoding library, loaded at first need.
#include <string>

#include "decoding/decoding_library.h"

namespace decoding {

// Null, with `failure` saying why and which Debian packages provide it, when it cannot be loaded.
const library* load_library(std::string& failure);

}  // namespace decoding
