#pragma once
// What an FBX file's physically based materials say of their metal and roughness, which the
// model library passes on only as the file's own properties: 3ds Max's PBR materials
// (metal/rough and spec/gloss) and its Physical Material. Maya's Stingray PBS material the
// library reads itself (as metallic and roughness factors beside a base colour).
#include <assimp/material.h>

#include "host/render/vector_math.h"

namespace host {

struct fbx_pbr_material {
    bool found = false;
    vec3 base_colour{1, 1, 1};  // linear
    float metallic = 0, roughness = 1;
    // The spec/gloss material: the specular colour is what the surface reflects head-on.
    bool specular_glossiness = false;
    vec3 specular{0.04f, 0.04f, 0.04f};
};

// Values out of range are brought within it; none found: `found` is false.
fbx_pbr_material read_fbx_pbr_material(const aiMaterial& source);

}  // namespace host
