#pragma once
// The model library keeps a file's strings in 1,024 bytes, its end included: it drops a longer
// texture reference of an OBJ material library without a word, and cuts a glTF image's uri short
// to a name that may be of another file or of none. The material libraries an OBJ file names are
// read first, a glTF's JSON by the model's claims, and each texture reference too long for the
// library is warned about as a texture not used.
#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "host/model/model_references.h"

namespace host {

constexpr std::size_t model_library_string_bytes = 1024;

void warn_of_long_references(const model_reference_rule& rule, const std::function<void(const std::string&)>& warn);

// References cut short by the library: what it keeps (the first 1,023 bytes) and the whole length.
using long_references = std::map<std::string, std::size_t>;

// "texture "START..." of material "NAME": its reference of N bytes is longer than ..."
std::string long_reference_warning(const std::string& reference, std::size_t bytes, const std::string& material);

}  // namespace host
