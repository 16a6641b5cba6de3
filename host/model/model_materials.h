#pragma once
// A model's materials as assimp reads them, with their base colour textures from wherever the
// file keeps them: beside the model, inside it (binary glTF, embedded textures), or in a data:
// URI. A texture that cannot be had is warned about once and its material keeps its colour.
#include <functional>
#include <string>
#include <vector>

#include "host/model/long_references.h"
#include "host/render/material.h"
#include "host/model/model_references.h"

struct aiScene;
struct aiMaterial;

namespace host {

using warning_sink = std::function<void(const std::string&)>;

// The colour factor a material multiplies into its vertex colours, alpha included.
struct material_colour {
    vec3 colour;
    float alpha;
};
material_colour base_colour_factor(const aiMaterial& source);

// One material for each of the scene's, in its order; texture files are read only as the
// model's reference rule allows, and none that the library cut short (`cut`) is looked for.
std::vector<material> read_materials(const aiScene& scene, const model_reference_rule& rule, const warning_sink& warn,
                                     const long_references& cut);

}  // namespace host
