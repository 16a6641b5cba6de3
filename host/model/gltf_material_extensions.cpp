#include "host/model/gltf_material_extensions.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace host {

namespace {

using json = nlohmann::json;

// The member of an object, or null.
const json& member(const json& object, const char* key) {
    static const json none;
    if (!object.is_object()) return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

float number(const json& value, float fallback, float low, float high) {
    if (!value.is_number()) return fallback;
    const double v = value.get<double>();
    return std::isfinite(v) ? float(std::clamp(v, double(low), double(high))) : fallback;
}

// Texture coordinates stay within what a float resolves at a texel of a large texture.
constexpr float most_offset = 4096, most_scale = 4096;

uv_transform transform_of(const json& texture_info, int& set) {
    uv_transform t;
    const json& ext = member(member(texture_info, "extensions"), "KHR_texture_transform");
    if (!ext.is_object()) return t;
    const json& tex_coord = member(ext, "texCoord");
    if (tex_coord.is_number_integer() || tex_coord.is_number_unsigned()) set = int(number(tex_coord, -1, 0, 255));
    const json& offset = member(ext, "offset");
    if (offset.is_array() && offset.size() == 2)
        t.offset_u = number(offset[0], 0, -most_offset, most_offset), t.offset_v = number(offset[1], 0, -most_offset, most_offset);
    t.rotation = number(member(ext, "rotation"), 0, -1000, 1000);
    const json& scale = member(ext, "scale");
    if (scale.is_array() && scale.size() == 2)
        t.scale_u = number(scale[0], 1, -most_scale, most_scale), t.scale_v = number(scale[1], 1, -most_scale, most_scale);
    return t;
}

gltf_material_extensions read_one(const json& m) {
    gltf_material_extensions out;
    const json& extensions = member(m, "extensions");
    out.emissive_strength = number(member(member(extensions, "KHR_materials_emissive_strength"), "emissiveStrength"), 1, 0, 1000);
    out.ior = number(member(member(extensions, "KHR_materials_ior"), "ior"), 1.5f, 1, 10);
    out.transmission = number(member(member(extensions, "KHR_materials_transmission"), "transmissionFactor"), 0, 0, 1);
    const json& volume = member(extensions, "KHR_materials_volume");
    out.thickness = number(member(volume, "thicknessFactor"), 0, 0, 1e6f);
    const json& attenuation = member(volume, "attenuationColor");
    if (attenuation.is_array() && attenuation.size() == 3)
        out.attenuation_colour = {number(attenuation[0], 1, 0, 1), number(attenuation[1], 1, 0, 1), number(attenuation[2], 1, 0, 1)};
    // The extension's default distance is infinite: nothing is absorbed.
    out.attenuation_distance = number(member(volume, "attenuationDistance"), 0, 0, 1e30f);
    const json& specular = member(extensions, "KHR_materials_specular");
    out.specular = number(member(specular, "specularFactor"), 1, 0, 1);
    const json& colour = member(specular, "specularColorFactor");
    if (colour.is_array() && colour.size() == 3)
        out.specular_colour = {number(colour[0], 1, 0, 1000), number(colour[1], 1, 0, 1000), number(colour[2], 1, 0, 1000)};
    const json& pbr = member(m, "pbrMetallicRoughness");
    const json& coat = member(extensions, "KHR_materials_clearcoat");
    auto set = [&](gltf_texture which, const json& info) { out.transforms[int(which)] = transform_of(info, out.transform_sets[int(which)]); };
    set(gltf_texture::base_colour, member(pbr, "baseColorTexture"));
    set(gltf_texture::metallic_roughness, member(pbr, "metallicRoughnessTexture"));
    set(gltf_texture::normal, member(m, "normalTexture"));
    set(gltf_texture::occlusion, member(m, "occlusionTexture"));
    set(gltf_texture::emissive, member(m, "emissiveTexture"));
    set(gltf_texture::clearcoat, member(coat, "clearcoatTexture"));
    set(gltf_texture::clearcoat_roughness, member(coat, "clearcoatRoughnessTexture"));
    set(gltf_texture::clearcoat_normal, member(coat, "clearcoatNormalTexture"));
    set(gltf_texture::transmission, member(member(extensions, "KHR_materials_transmission"), "transmissionTexture"));
    return out;
}

}  // namespace

std::vector<gltf_material_extensions> read_gltf_material_extensions(const std::string& materials_json) {
    std::vector<gltf_material_extensions> out;
    if (materials_json.empty()) return out;
    // The claims scan has bounded the nesting already; a parse error leaves the extensions unread.
    const json materials = json::parse(materials_json, nullptr, false);
    if (!materials.is_array()) return out;
    out.reserve(materials.size());
    for (const json& m : materials) out.push_back(read_one(m));
    return out;
}

}  // namespace host
