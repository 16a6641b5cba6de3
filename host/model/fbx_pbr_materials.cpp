/*
 * Reads the physically based values that 3ds Max materials leave among an FBX material's raw
 * properties. Three layouts are tried in turn, metalness with roughness, specular with glossiness,
 * then the Physical Material, and the first whose key properties are present sets found and fills
 * the result. The helpers leave their target alone when a property is missing, so the result's
 * defaults stand.
 */
#include "host/model/fbx_pbr_materials.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace host {

namespace {

// The model library keeps a file's own properties under "$raw." and their FBX names.
bool raw_number(const aiMaterial& source, const std::string& name, float& value) {
    float v = 0;
    // Non-finite numbers count as missing, since clamping would let a NaN through.
    if (source.Get(("$raw." + name).c_str(), 0, 0, v) != AI_SUCCESS || !std::isfinite(v)) return false;
    value = std::clamp(v, 0.0f, 1.0f);
    return true;
}

bool raw_colour(const aiMaterial& source, const std::string& name, vec3& value) {
    aiColor4D c(0, 0, 0, 1);
    if (source.Get(("$raw." + name).c_str(), 0, 0, c) != AI_SUCCESS) return false;
    // Unlike a single number, a bad channel becomes 0 and the rest of the colour is kept.
    auto channel = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    value = {channel(c.r), channel(c.g), channel(c.b)};
    return true;
}

int raw_integer(const aiMaterial& source, const std::string& name, int fallback) {
    int v = fallback;
    source.Get(("$raw." + name).c_str(), 0, 0, v);
    return v;
}

}  // namespace

fbx_pbr_material read_fbx_pbr_material(const aiMaterial& source) {
    fbx_pbr_material out;
    // 3ds Max's PBR materials: "useGlossiness" 1 says the roughness is given as a glossiness.
    const std::string pbr = "3dsMax|main|";
    float value = 0;
    // The fallback 2 means that only an explicit 1 inverts: a stored 0.3 then gives roughness 0.7.
    const bool as_glossiness = raw_integer(source, pbr + "useGlossiness", 2) == 1;
    if (raw_number(source, pbr + "metalness", out.metallic)) {
        out.found = true;
        if (raw_number(source, pbr + "roughness", value)) out.roughness = as_glossiness ? 1 - value : value;
        raw_colour(source, pbr + "basecolor", out.base_colour);
        return out;
    }
    if (raw_colour(source, pbr + "Specular", out.specular) && raw_number(source, pbr + "glossiness", value)) {
        out.found = out.specular_glossiness = true;
        out.roughness = as_glossiness ? 1 - value : value;
        raw_colour(source, pbr + "basecolor", out.base_colour);
        return out;
    }
    // Its Physical Material, whose roughness may be given inverted.
    const std::string physical = "3dsMax|Parameters|";
    if (raw_number(source, physical + "metalness", out.metallic)) {
        out.found = true;
        if (raw_number(source, physical + "roughness", value))
            out.roughness = raw_integer(source, physical + "inv_roughness", 0) != 0 ? 1 - value : value;
        raw_colour(source, physical + "base_color", out.base_colour);
        float weight = 1;
        // The weight scales whatever base colour stands by now, so it must come after the colour
        // is read.
        if (raw_number(source, physical + "base_weight", weight)) out.base_colour = out.base_colour * weight;
    }
    return out;
}

}  // namespace host
