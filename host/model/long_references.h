#pragma once
// The model library keeps a file's strings in 1,024 bytes, its end included, and drops a longer
// texture reference without a word: the material libraries an OBJ file names are read first,
// and each texture reference too long for the library is warned about as a texture not used.
#include <cstddef>
#include <functional>
#include <string>

#include "host/model/model_references.h"

namespace host {

constexpr std::size_t model_library_string_bytes = 1024;

void warn_of_long_references(const model_reference_rule& rule, const std::function<void(const std::string&)>& warn);

}  // namespace host
