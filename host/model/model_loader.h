#pragma once
// Reads a model file with assimp (OBJ, PLY, STL, glTF, COLLADA, FBX and the rest it knows)
// into one triangle mesh in the file's own coordinates, with its materials and textures.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/render/triangle_mesh.h"

namespace host {

// "path: what is wrong".
struct model_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The read ended by something outside the model (its reader killed from outside, or for want of
// memory the machine had not to give): the same model may well be read on another try.
struct model_reader_lost : model_error {
    using model_error::model_error;
};

struct model_load_options {
    bool allow_outside_references = false;  // read files the model names outside its folder
    // Told of each file the model names that is not read, and why, and of each texture that
    // cannot be had (the material keeps its colour).
    std::function<void(const std::string& warning)> warn;
    // Told from time to time while the model library reads the file: the share read, 0 to 1,
    // or below 0 when it cannot tell (while it processes what it read).
    std::function<void(float share)> progress;
    // Asked from time to time while another process reads the file: true ends the read at
    // once, that process stopped, with a model_error.
    std::function<bool()> stopped;
};

std::shared_ptr<triangle_mesh> load_model(const std::string& path, const model_load_options& options = {});

// The file name extensions of the formats the loader reads, lower case, without the dot.
std::vector<std::string> model_extensions();

}  // namespace host
