#pragma once
// Where a texture that a model names comes from. Two kinds of reference are followed: a local
// file, relative to the model's folder unless absolute (Windows backslashes read as slashes),
// and a data: URI that holds the bytes themselves. Any other (http:, file: and other schemes)
// is refused, as is a file that is not a regular one or is too large.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// Why a texture could not be had, without its name (the caller adds it).
struct texture_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file a reference names, or the reference's own bytes; exactly one is set.
struct texture_source {
    std::string file;
    std::vector<std::uint8_t> bytes;
};

texture_source resolve_texture_reference(const std::string& model_folder, const std::string& reference);

// The bytes of a texture: a data: URI's, or the file's, read whole.
std::vector<std::uint8_t> read_texture_source(const texture_source& source);

}  // namespace host
