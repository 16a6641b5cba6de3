#pragma once
// The model library keeps a file's strings in 1,024 bytes, its end included: it drops a longer
// texture reference of an OBJ material library without a word, and cuts others short (a glTF
// image's uri, a COLLADA image's path) to a name that may be of another file or of none. The
// material libraries an OBJ file names are read first, a glTF's JSON by the model's claims, and
// each texture reference too long for the library is warned about as a texture not used; in the
// files of other formats, which are not read for them, a reference as long as the library keeps
// may be one cut short, and is not used either.
#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "host/model/model_references.h"

namespace host {

constexpr std::size_t model_library_string_bytes = 1024;

// Warns of each texture reference of an OBJ model's material libraries too long for the library;
// answers whether the model is an OBJ file, whose references are so read.
bool warn_of_long_references(const model_reference_rule& rule, const std::function<void(const std::string&)>& warn);

struct long_references {
    bool read = false;  // whether the file was read for them
    // What the library keeps of each reference it cut short (the first 1,023 bytes), and its whole length.
    std::map<std::string, std::size_t> cut;
    // A glTF's "materials", "textures" and "images" arrays as its JSON writes them, for the
    // extensions the library does not read; empty for other formats.
    std::string gltf_materials, gltf_textures, gltf_images;
};

// "texture "START..." of material "NAME": its reference of N bytes is longer than ..."
std::string long_reference_warning(const std::string& reference, std::size_t bytes, const std::string& material);
// The same of a reference as long as the library keeps, in a file not read for them.
std::string cut_reference_warning(const std::string& reference, const std::string& material);

}  // namespace host
