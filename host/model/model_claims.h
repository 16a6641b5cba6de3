#pragma once
// What a model file claims about itself, checked before the model library reads it: the counts
// in a PLY header against the bytes that follow it and the triangle budget, and the node tree of
// a glTF file (text or binary) against the nesting budget, since the library allocates what a
// header claims and walks nodes recursively.
#include <cstdint>
#include <string>

namespace host {

// Throws model_error ("path: what is wrong") for a claim the file cannot hold or the budgets
// refuse; files of other formats pass unread.
void check_model_claims(const std::string& path, std::uint64_t file_size);

}  // namespace host
