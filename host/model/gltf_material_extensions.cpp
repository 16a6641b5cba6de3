/*
 * Turns the JSON text of a glTF file's materials, textures and images arrays into one plain record
 * for each material. The public function parses the three texts without exceptions and hands each
 * material to read_one, which looks up its extensions and the textures that may carry a transform.
 * Two helpers carry the error handling: member answers null for whatever is absent or of the wrong
 * type, and number replaces a value that is no number and clamps one out of range. Lookups can
 * therefore be chained without checks, and a malformed part costs only its own value.
 */
#include "host/model/gltf_material_extensions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace host {

namespace {

using json = nlohmann::json;

// The member of an object, or null.
const json& member(const json& object, const char* key) {
    // The reference handed back must outlive the call, hence the static null. As null is no object
    // either, member(member(x, "a"), "b") is null when "a" is missing.
    static const json none;
    if (!object.is_object()) return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

// The fallback is returned as it is, not clamped. For a range of 0 to 1, a value of 1.7 becomes 1,
// while the string "0.5" gives the fallback.
float number(const json& value, float fallback, float low, float high) {
    if (!value.is_number()) return fallback;
    const double v = value.get<double>();
    return std::isfinite(v) ? float(std::clamp(v, double(low), double(high))) : fallback;
}

// Texture coordinates stay within what a float resolves at a texel of a large texture.
constexpr float most_offset = 4096, most_scale = 4096;

// Writes to `set` only when the extension names an integer coordinate set, so a caller can start
// it at -1 and tell afterwards whether one was named. Without the extension the default transform
// comes back.
uv_transform transform_of(const json& texture_info, int& set) {
    uv_transform t;
    const json& ext = member(member(texture_info, "extensions"), "KHR_texture_transform");
    if (!ext.is_object()) return t;
    const json& tex_coord = member(ext, "texCoord");
    // Clamped before it becomes an int: 300 becomes 255, and a negative set becomes 0, never the
    // -1 that stands for none.
    if (tex_coord.is_number_integer() || tex_coord.is_number_unsigned()) set = int(number(tex_coord, -1, 0, 255));
    const json& offset = member(ext, "offset");
    // An array of any other length leaves both offsets at their defaults. At 4096 neighbouring
    // floats lie 1/2048 apart.
    if (offset.is_array() && offset.size() == 2)
        t.offset_u = number(offset[0], 0, -most_offset, most_offset), t.offset_v = number(offset[1], 0, -most_offset, most_offset);
    t.rotation = number(member(ext, "rotation"), 0, -1000, 1000);
    const json& scale = member(ext, "scale");
    if (scale.is_array() && scale.size() == 2)
        t.scale_u = number(scale[0], 1, -most_scale, most_scale), t.scale_v = number(scale[1], 1, -most_scale, most_scale);
    return t;
}

// What an extension's texture info names, through the file's textures and images.
gltf_texture_info texture_info_of(const json& info, const json& textures, const json& images) {
    gltf_texture_info out;
    const json& index = member(info, "index");
    // The type is tested before the value is read, and the index is compared in 64 bits before it
    // narrows to size_t. A negative index is not unsigned and ends here too.
    if (!index.is_number_unsigned() || !textures.is_array() || index.get<std::uint64_t>() >= textures.size()) return out;
    const json& source = member(textures[index.get<std::size_t>()], "source");
    if (!source.is_number_unsigned() || !images.is_array() || source.get<std::uint64_t>() >= images.size()) return out;
    // A file or a data: URI; an image in a buffer view the library holds only where a texture
    // it reads names it, and is not looked for.
    const json& uri = member(images[source.get<std::size_t>()], "uri");
    // Without a uri the reference stays empty, yet the coordinate set and transform below are
    // still read.
    if (uri.is_string()) out.reference = uri.get<std::string>();
    const json& tex_coord = member(info, "texCoord");
    if (tex_coord.is_number_unsigned()) out.set = int(std::min<std::uint64_t>(tex_coord.get<std::uint64_t>(), 255));
    // The set named by the transform wins over the texture info's own: texCoord 1 with a
    // transform's texCoord 0 ends as set 0. With -1 left in place the info's own set stands.
    int placed_set = -1;
    out.transform = transform_of(info, placed_set);
    if (placed_set >= 0) out.set = placed_set;
    return out;
}

// An element that is no object still gives a record, all defaults, so records stay in step with
// the materials' indices.
gltf_material_extensions read_one(const json& m, const json& textures, const json& images) {
    gltf_material_extensions out;
    const json& extensions = member(m, "extensions");
    out.emissive_strength = number(member(member(extensions, "KHR_materials_emissive_strength"), "emissiveStrength"), 1, 0, 1000);
    out.ior = number(member(member(extensions, "KHR_materials_ior"), "ior"), 1.5f, 1, 10);
    out.transmission = number(member(member(extensions, "KHR_materials_transmission"), "transmissionFactor"), 0, 0, 1);
    // Without the extension this is null, and the reads below give thickness 0, a white
    // attenuation colour and distance 0, which stands for infinite. A negative distance clamps to
    // that same 0.
    const json& volume = member(extensions, "KHR_materials_volume");
    out.thickness = number(member(volume, "thicknessFactor"), 0, 0, 1e6f);
    const json& attenuation = member(volume, "attenuationColor");
    if (attenuation.is_array() && attenuation.size() == 3)
        out.attenuation_colour = {number(attenuation[0], 1, 0, 1), number(attenuation[1], 1, 0, 1), number(attenuation[2], 1, 0, 1)};
    // The extension's default distance is infinite: nothing is absorbed.
    out.attenuation_distance = number(member(volume, "attenuationDistance"), 0, 0, 1e30f);
    const json& specular = member(extensions, "KHR_materials_specular");
    out.specular = number(member(specular, "specularFactor"), 1, 0, 1);
    out.specular_texture = texture_info_of(member(specular, "specularTexture"), textures, images);
    out.specular_colour_texture = texture_info_of(member(specular, "specularColorTexture"), textures, images);
    const json& colour = member(specular, "specularColorFactor");
    if (colour.is_array() && colour.size() == 3)
        out.specular_colour = {number(colour[0], 1, 0, 1000), number(colour[1], 1, 0, 1000), number(colour[2], 1, 0, 1000)};
    const json& pbr = member(m, "pbrMetallicRoughness");
    const json& coat = member(extensions, "KHR_materials_clearcoat");
    // The enum value indexes both arrays, whose sets start at -1. A new gltf_texture value needs
    // its own -1 in the header's initialiser, or its set would start at 0 and count as named.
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

std::vector<gltf_material_extensions> read_gltf_material_extensions(const std::string& materials_json,
                                                                    const std::string& textures_json,
                                                                    const std::string& images_json) {
    std::vector<gltf_material_extensions> out;
    if (materials_json.empty()) return out;
    // The claims scan has bounded the nesting already; a parse error leaves the extensions unread.
    const json materials = json::parse(materials_json, nullptr, false);
    if (!materials.is_array()) return out;
    // Missing text gives null and broken text a discarded value; neither is an array, so
    // texture_info_of finds no reference while the materials' factors are still read.
    const json textures = textures_json.empty() ? json() : json::parse(textures_json, nullptr, false);
    const json images = images_json.empty() ? json() : json::parse(images_json, nullptr, false);
    out.reserve(materials.size());
    for (const json& m : materials) out.push_back(read_one(m, textures, images));
    return out;
}

}  // namespace host
