#pragma once
// Reads a model file with assimp (OBJ, PLY, STL, glTF, COLLADA, FBX and the rest it knows)
// into one triangle mesh in the file's own coordinates, vertex colours or material colours.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/scene_tree.h"

namespace host {

// "path: what is wrong".
struct model_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// More than this is refused rather than rendered for hours or exhausting memory.
constexpr std::size_t max_model_triangles = 20'000'000;

std::shared_ptr<triangle_mesh> load_model(const std::string& path);

// The file name extensions of the formats the loader reads, lower case, without the dot.
std::vector<std::string> model_extensions();

}  // namespace host
