#pragma once
// Reads a model file with assimp (OBJ, PLY, STL, glTF, COLLADA, FBX and the rest it knows)
// into one triangle mesh in the file's own coordinates, with its materials and textures.
#include <memory>
#include <stdexcept>
#include <string>

#include "host/model_materials.h"
#include "host/scene_tree.h"

namespace host {

// "path: what is wrong".
struct model_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// More than this is refused rather than rendered for hours or exhausting memory.
constexpr std::size_t max_model_triangles = 20'000'000;

// Warnings (a texture that cannot be had) go to `warn`; the model loads all the same.
std::shared_ptr<triangle_mesh> load_model(const std::string& path, const warning_sink& warn = {});

}  // namespace host
