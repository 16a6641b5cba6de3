#pragma once
// What a model file declares of itself, checked before the model library reads it: the counts
// in a PLY header against the bytes that follow it and the triangle budget, and the node tree of
// a glTF file (text or binary) against the nesting budget, since the library allocates what a
// header declares and walks nodes recursively; and the glTF images' references too long for it.
#include <cstdint>
#include <string>

#include "host/model/long_references.h"

namespace host {

// Throws model_error ("path: what is wrong") for a count the file cannot hold or the budgets
// refuse; files of other formats pass unread. Answers the image references of a glTF file that
// the model library cuts short (at most one for every 1,024 bytes of its JSON), read for a glTF
// file only.
long_references check_declared_counts(const std::string& path, std::uint64_t file_size);

}  // namespace host
