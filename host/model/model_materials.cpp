#include "host/model/model_materials.h"

#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "base/paths.h"
#include "host/model/fbx_pbr_materials.h"
#include "host/model/gltf_material_extensions.h"
#include "host/model/long_references.h"
#include "host/model/texture_decoding.h"
#include "host/model/texture_reference.h"
#include "host/render/shading.h"
#include "quicktime/file.h"

namespace host {

namespace {

// Takes an int because the material property is read as one; a value that is not listed falls to
// repeat. Decal, which in assimp leaves the surface outside 0 to 1 untextured, is treated as
// clamp.
texture_wrap wrap_of(int mode) {
    switch (mode) {
        case aiTextureMapMode_Clamp:
        case aiTextureMapMode_Decal:
            return texture_wrap::clamp;
        case aiTextureMapMode_Mirror:
            return texture_wrap::mirrored_repeat;
        default:
            return texture_wrap::repeat;
    }
}

// Decodes each texture once however many materials use it, and however many spellings of one
// file name it, within the budget of decoded textures; remembers what failed so that it is
// warned about once.
class texture_cache {
public:
    texture_cache(const aiScene& scene, model_reference_rule rule, const long_references& cut)
        : scene_(scene), rule_(std::move(rule)), cut_(cut), folder_(base::folder_of(rule_.model_path)) {}

    // Gives the texture, or null where it cannot be had. Both outcomes go into done_, so a second
    // material with the same failing reference gets null without another warning, and the warning
    // names only the first material that asked.
    std::shared_ptr<const texture> get(const std::string& reference, const std::string& material_name,
                                       const warning_sink& warn, texel_values values = texel_values::srgb_colour) {
        // The meaning of the texels is part of the key: an image used both as colour and as plain
        // data is decoded once for each.
        const std::pair<std::string, texel_values> key{reference, values};
        auto found = done_.find(key);
        if (found != done_.end()) return found->second;
        std::shared_ptr<const texture> result;
        // What is left of a reference cut short names another file, or none.
        if (const auto cut = cut_.cut.find(reference); cut != cut_.cut.end()) {
            if (warn) warn(long_reference_warning(reference, cut->second, material_name));
            return done_[key] = result;
        }
        // With cut_.read unset, length is the only sign left. A reference that just fills the
        // library's string, its size less one for the closing zero, is taken as cut, even if it
        // happens to be exactly that long.
        if (!cut_.read && reference.size() == model_library_string_bytes - 1) {
            if (warn) warn(cut_reference_warning(reference, material_name));
            return done_[key] = result;
        }
        try {
            result = load(reference, values);
        } catch (const texture_error& failure) {
            if (warn)
                warn("texture " + shown(reference) + " of material \"" + material_name + "\": " + failure.what() +
                     "; the material's colour is used instead");
        }
        // After a failure result is still null, and that is what is remembered.
        done_[key] = result;
        return result;
    }

private:
    // Tries the textures inside the model first, then a file, then a source that carries its own
    // bytes. Failures leave as texture_error, which get turns into the warning.
    std::shared_ptr<const texture> load(const std::string& reference, texel_values values) {
        // "*N" and, for some formats, a file name name a texture inside the model file.
        if (const aiTexture* embedded = scene_.GetEmbeddedTexture(reference.c_str())) {
            if (!embedded->pcData) throw texture_error("the embedded texture holds no data");
            // A height of 0 is assimp's sign for a compressed image, and the width is then its
            // size in bytes. Otherwise the data are width times height texels of four bytes, blue
            // first.
            if (embedded->mHeight == 0)
                return counted(decode_texture(reinterpret_cast<const std::uint8_t*>(embedded->pcData),
                                              embedded->mWidth, decoded_bytes_, values));
            // The sizes are unsigned, and one of 2^31 or more would not fit an int. The cap of
            // 2^30 keeps both positive.
            return counted(texture_from_bgra(int(std::min<unsigned>(embedded->mWidth, 1u << 30)),
                                             int(std::min<unsigned>(embedded->mHeight, 1u << 30)),
                                             reinterpret_cast<const std::uint8_t*>(embedded->pcData), decoded_bytes_, values));
        }
        texture_source source = resolve_texture_reference(folder_, reference);
        if (!source.file.empty()) {
            // Asked before the reference rule, so that a missing file is reported as missing and
            // not as refused.
            if (!quicktime::file_exists(source.file)) throw texture_error(std::strerror(ENOENT));
            std::string refusal;
            // From here on source.file is the resolved path: the file read below is the one the
            // rule has passed, and the same path is the key in by_file_.
            source.file = resolve_model_reference(rule_, source.file, refusal);
            if (source.file.empty()) throw texture_error("not read: " + refusal);
            // The resolved file, whatever the reference's spelling ("t.png", "./t.png", "a/../t.png").
            if (auto known = by_file_.find({source.file, values}); known != by_file_.end()) return known->second;
        }
        std::vector<std::uint8_t> bytes = read_texture_source(source);
        std::shared_ptr<const texture> decoded = counted(decode_texture(bytes.data(), bytes.size(), decoded_bytes_, values));
        // A source without a file has no path to be shared by; done_ still finds it when the same
        // reference comes again.
        if (!source.file.empty()) by_file_[{source.file, values}] = decoded;
        return decoded;
    }

    // Each newly decoded texture passes through here, so decoded_bytes_ is the running total that
    // the next decoding is given for its budget. Textures found in done_ or by_file_ are not
    // counted again. The size is taken before the move.
    std::shared_ptr<const texture> counted(texture decoded) {
        decoded_bytes_ += decoded_texture_bytes(decoded);
        return std::make_shared<const texture>(std::move(decoded));
    }

    // A data: URI is named by its start only.
    static std::string shown(const std::string& reference) {
        // Up to 48 characters are shown whole; a reference of 100 becomes its first 40 and three
        // dots.
        return "\"" + (reference.size() > 48 ? reference.substr(0, 40) + "..." : reference) + "\"";
    }

    const aiScene& scene_;
    model_reference_rule rule_;
    const long_references& cut_;
    std::string folder_;
    std::map<std::pair<std::string, texel_values>, std::shared_ptr<const texture>> done_;  // by reference
    std::map<std::pair<std::string, texel_values>, std::shared_ptr<const texture>> by_file_;  // by the file resolved
    std::uint64_t decoded_bytes_ = 0;
};

// A material's texture of one type (the index-th of it) on texture coordinate set 0, with its
// wrap modes; none where the material has none, or on another set (only the first is kept).
// A texture of a glTF extension the library passes over, on set 0 (the one read), repeated.
texture_slot extension_slot(const gltf_texture_info& info, texture_cache& textures, const std::string& name,
                            const warning_sink& warn, texel_values values) {
    texture_slot slot;
    if (info.reference.empty() || info.set != 0) return slot;
    slot.image = textures.get(info.reference, name, warn, values);
    slot.transform = info.transform;
    return slot;
}

// Which glTF texture comes as assimp's texture of a type and index.
gltf_texture gltf_texture_of(aiTextureType type, unsigned index) {
    switch (type) {
        case aiTextureType_BASE_COLOR:
        case aiTextureType_DIFFUSE: return gltf_texture::base_colour;
        case aiTextureType_METALNESS:
        case aiTextureType_DIFFUSE_ROUGHNESS: return gltf_texture::metallic_roughness;
        case aiTextureType_NORMALS: return gltf_texture::normal;
        case aiTextureType_LIGHTMAP: return gltf_texture::occlusion;
        case aiTextureType_EMISSIVE: return gltf_texture::emissive;
        case aiTextureType_CLEARCOAT:
            return index == 0 ? gltf_texture::clearcoat : index == 1 ? gltf_texture::clearcoat_roughness : gltf_texture::clearcoat_normal;
        case aiTextureType_TRANSMISSION: return gltf_texture::transmission;
        default: return gltf_texture::count;
    }
}

// Textures are laid on texture coordinate set 0, the one read: one on another set (its own,
// or the one its glTF transform names in its place) is left out.
texture_slot read_slot(const aiMaterial& source, aiTextureType type, texture_cache& textures, const std::string& name,
                       const warning_sink& warn, texel_values values, const gltf_material_extensions& gltf, unsigned index = 0) {
    texture_slot slot;
    aiString path;
    unsigned uv_set = 0;
    if (source.GetTexture(type, index, &path, nullptr, &uv_set) != AI_SUCCESS) return slot;
    const gltf_texture which = gltf_texture_of(type, index);
    if (which != gltf_texture::count && gltf.transform_sets[int(which)] >= 0) uv_set = unsigned(gltf.transform_sets[int(which)]);
    if (uv_set != 0) return slot;
    int wrap_u = aiTextureMapMode_Wrap, wrap_v = aiTextureMapMode_Wrap;
    source.Get(AI_MATKEY_MAPPINGMODE_U(type, index), wrap_u);
    source.Get(AI_MATKEY_MAPPINGMODE_V(type, index), wrap_v);
    slot.wrap_u = wrap_of(wrap_u);
    slot.wrap_v = wrap_of(wrap_v);
    slot.image = textures.get(path.C_Str(), name, warn, values);
    return slot;
}

}  // namespace

material_colour base_colour_factor(const aiMaterial& source) {
    aiColor4D colour(1, 1, 1, 1);
    // glTF 2's base colour factor (its specular-glossiness extension's diffuse colour where it
    // has one); otherwise the diffuse colour, and its opacity.
    float glossiness = 0;
    const bool specular_glossiness = source.Get(AI_MATKEY_GLOSSINESS_FACTOR, glossiness) == AI_SUCCESS &&
                                     source.Get(AI_MATKEY_COLOR_DIFFUSE, colour) == AI_SUCCESS;
    if (const fbx_pbr_material fbx = read_fbx_pbr_material(source); fbx.found) return {fbx.base_colour, 1};
    if (!specular_glossiness && source.Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS) {
        colour = aiColor4D(0.8f, 0.8f, 0.8f, 1.0f);
        source.Get(AI_MATKEY_COLOR_DIFFUSE, colour);
        float opacity = 1;
        if (source.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS) colour.a = opacity;
    }
    return {{colour.r, colour.g, colour.b}, colour.a};
}

namespace {

// Emission, the clear coat, and the textures that bend the normal and shade the crevices.
void read_light_and_relief(const aiMaterial& source, texture_cache& textures, const warning_sink& warn,
                           const gltf_material_extensions& gltf, material& result) {
    aiColor3D emissive(0, 0, 0);
    float intensity = gltf.emissive_strength;  // unless the library passes it on itself
    source.Get(AI_MATKEY_COLOR_EMISSIVE, emissive);
    source.Get(AI_MATKEY_EMISSIVE_INTENSITY, intensity);
    intensity = std::isfinite(intensity) ? std::clamp(intensity, 0.0f, 1000.0f) : 1;
    auto channel = [&](float c) { return std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) * intensity : 0.0f; };
    result.emissive = {channel(emissive.r), channel(emissive.g), channel(emissive.b)};
    result.emissive_texture = read_slot(source, aiTextureType_EMISSIVE, textures, result.name, warn, texel_values::srgb_colour, gltf);
    result.normal_texture = read_slot(source, aiTextureType_NORMALS, textures, result.name, warn, texel_values::linear_data, gltf);
    float scale = 1;
    if (source.Get(AI_MATKEY_GLTF_TEXTURE_SCALE(aiTextureType_NORMALS, 0), scale) == AI_SUCCESS && std::isfinite(scale))
        result.normal_scale = std::clamp(scale, -16.0f, 16.0f);
    // glTF's occlusion texture comes as assimp's light map.
    result.occlusion_texture = read_slot(source, aiTextureType_LIGHTMAP, textures, result.name, warn, texel_values::linear_data, gltf);
    float strength = 1;
    if (source.Get(AI_MATKEY_GLTF_TEXTURE_STRENGTH(aiTextureType_LIGHTMAP, 0), strength) == AI_SUCCESS && std::isfinite(strength))
        result.occlusion_strength = std::clamp(strength, 0.0f, 1.0f);
    float coat = 0, coat_roughness = 0;
    if (source.Get(AI_MATKEY_CLEARCOAT_FACTOR, coat) == AI_SUCCESS && std::isfinite(coat)) {
        result.clearcoat = std::clamp(coat, 0.0f, 1.0f);
        if (source.Get(AI_MATKEY_CLEARCOAT_ROUGHNESS_FACTOR, coat_roughness) == AI_SUCCESS && std::isfinite(coat_roughness))
            result.clearcoat_roughness = std::clamp(coat_roughness, 0.0f, 1.0f);
    }
    if (result.clearcoat > 0) {
        // glTF's clear-coat textures come as assimp's clear coat 0, 1 and 2.
        result.clearcoat_texture = read_slot(source, aiTextureType_CLEARCOAT, textures, result.name, warn, texel_values::linear_data, gltf, 0);
        result.clearcoat_roughness_texture =
            read_slot(source, aiTextureType_CLEARCOAT, textures, result.name, warn, texel_values::linear_data, gltf, 1);
        result.clearcoat_normal_texture =
            read_slot(source, aiTextureType_CLEARCOAT, textures, result.name, warn, texel_values::linear_data, gltf, 2);
        float coat_scale = 1;
        if (source.Get(AI_MATKEY_GLTF_TEXTURE_SCALE(aiTextureType_CLEARCOAT, 2), coat_scale) == AI_SUCCESS && std::isfinite(coat_scale))
            result.clearcoat_normal_scale = std::clamp(coat_scale, -16.0f, 16.0f);
    }
    if (gltf.transmission > 0) {
        result.transmission = gltf.transmission;
        result.transmission_texture = read_slot(source, aiTextureType_TRANSMISSION, textures, result.name, warn, texel_values::linear_data, gltf);
        result.thickness = gltf.thickness;
        result.ior = gltf.ior;
        result.attenuation_colour = gltf.attenuation_colour;
        result.attenuation_distance = gltf.attenuation_distance;
    }
}

// Whether the material says how metallic and rough it is: glTF's shading model, OBJ's PBR
// keys (Pm, Pr: only OBJ materials have an illumination model), FBX's physically based
// materials (3ds Max's by their own properties, Maya's Stingray PBS as a metallic factor beside
// a base colour), or a metalness or roughness texture in any format (FBX's). Some importers
// fill the roughness factor for every material (FBX's from the exponent), so that factors alone
// say nothing elsewhere.
bool says_metallic_roughness(const aiMaterial& source) {
    int shading = 0, illumination = 0;
    if (source.Get(AI_MATKEY_SHADING_MODEL, shading) == AI_SUCCESS && shading == aiShadingMode_PBR_BRDF) return true;
    if (read_fbx_pbr_material(source).found) return true;
    float factor = 0;
    aiColor4D base;
    if (source.Get(AI_MATKEY_METALLIC_FACTOR, factor) == AI_SUCCESS && source.Get(AI_MATKEY_BASE_COLOR, base) == AI_SUCCESS) return true;
    const bool factors = source.Get(AI_MATKEY_METALLIC_FACTOR, factor) == AI_SUCCESS ||
                         source.Get(AI_MATKEY_ROUGHNESS_FACTOR, factor) == AI_SUCCESS;
    if (factors && source.Get("$mat.illum", 0, 0, illumination) == AI_SUCCESS) return true;
    return source.GetTextureCount(aiTextureType_METALNESS) > 0 || source.GetTextureCount(aiTextureType_DIFFUSE_ROUGHNESS) > 0;
}

float clamped(float value, float fallback, float low, float high) { return std::isfinite(value) ? std::clamp(value, low, high) : fallback; }

void read_metallic_roughness(const aiMaterial& source, bool gltf, texture_cache& textures, const warning_sink& warn,
                             const gltf_material_extensions& extensions, material& result) {
    result.metallic_roughness = true;
    // glTF's defaults are 1 and 1; an OBJ material without Pm is not a metal, and without Pr
    // as rough as its exponent says.
    float metallic = gltf ? 1 : 0, roughness = 1, shininess = 0;
    if (!gltf && source.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && shininess > 0) roughness = roughness_of_exponent(shininess);
    source.Get(AI_MATKEY_METALLIC_FACTOR, metallic);
    source.Get(AI_MATKEY_ROUGHNESS_FACTOR, roughness);
    result.metallic = clamped(metallic, 0, 0, 1);
    result.roughness = clamped(roughness, 1, 0, 1);
    // glTF names its one metal-rough texture as assimp's metalness and roughness both.
    result.metallic_texture = read_slot(source, aiTextureType_METALNESS, textures, result.name, warn, texel_values::linear_data, extensions);
    result.roughness_texture = read_slot(source, aiTextureType_DIFFUSE_ROUGHNESS, textures, result.name, warn, texel_values::linear_data, extensions);
    result.metallic_channel = gltf ? 2 : 0;
    result.roughness_channel = gltf ? 1 : 0;
    if (const fbx_pbr_material fbx = read_fbx_pbr_material(source); fbx.found) {
        result.metallic = fbx.metallic;
        result.roughness = fbx.roughness;
        if (fbx.specular_glossiness) result.dielectric_reflectance = fbx.specular, result.grazing_reflectance = 1;
    }
    if (!gltf) return;
    float glossiness = 0;
    if (source.Get(AI_MATKEY_GLOSSINESS_FACTOR, glossiness) == AI_SUCCESS) {
        // glTF's specular-glossiness extension, which a viewer that reads it takes over the
        // metallic-roughness fallback beside it: the specular colour is what the surface
        // reflects head-on, the glossiness one less its roughness, the diffuse its base colour.
        aiColor3D specular(0.04f, 0.04f, 0.04f);
        source.Get(AI_MATKEY_COLOR_SPECULAR, specular);
        result.metallic = 0;
        result.roughness = 1 - clamped(glossiness, 1, 0, 1);
        result.metallic_texture = result.roughness_texture = texture_slot{};
        result.dielectric_reflectance = {clamped(specular.r, 0.04f, 0, 1), clamped(specular.g, 0.04f, 0, 1), clamped(specular.b, 0.04f, 0, 1)};
        result.grazing_reflectance = 1;
        return;
    }
    const float ior = extensions.ior;
    const float f0 = ((ior - 1) / (ior + 1)) * ((ior - 1) / (ior + 1));
    const vec3 c = extensions.specular_colour;
    auto channel = [&](float colour) { return std::min(f0 * colour, 1.0f) * extensions.specular; };
    result.dielectric_reflectance = {channel(c.x), channel(c.y), channel(c.z)};
    result.grazing_reflectance = extensions.specular;
    result.specular_texture = extension_slot(extensions.specular_texture, textures, result.name, warn, texel_values::linear_data);
    result.specular_colour_texture =
        extension_slot(extensions.specular_colour_texture, textures, result.name, warn, texel_values::srgb_colour);
}

void place_textures(const gltf_material_extensions& e, material& m) {
    auto at = [&](gltf_texture which) { return e.transforms[int(which)]; };
    m.base_transform = at(gltf_texture::base_colour);
    m.metallic_texture.transform = m.roughness_texture.transform = at(gltf_texture::metallic_roughness);
    m.normal_texture.transform = at(gltf_texture::normal);
    m.occlusion_texture.transform = at(gltf_texture::occlusion);
    m.emissive_texture.transform = at(gltf_texture::emissive);
    m.clearcoat_texture.transform = at(gltf_texture::clearcoat);
    m.clearcoat_roughness_texture.transform = at(gltf_texture::clearcoat_roughness);
    m.clearcoat_normal_texture.transform = at(gltf_texture::clearcoat_normal);
    m.transmission_texture.transform = at(gltf_texture::transmission);
}

}  // namespace

std::vector<material> read_materials(const aiScene& scene, const model_reference_rule& rule, const warning_sink& warn,
                                     const long_references& cut) {
    texture_cache textures(scene, rule, cut);
    const std::vector<gltf_material_extensions> gltf_extensions = read_gltf_material_extensions(cut.gltf_materials, cut.gltf_textures, cut.gltf_images);
    std::vector<material> out;
    for (unsigned m = 0; m < scene.mNumMaterials; ++m) {
        const aiMaterial& source = *scene.mMaterials[m];
        aiString alpha_mode;
        const bool gltf = source.Get(AI_MATKEY_GLTF_ALPHAMODE, alpha_mode) == AI_SUCCESS;
        // The library keeps the file's materials in their order, and adds a default one after.
        const gltf_material_extensions extensions = gltf && m < gltf_extensions.size() ? gltf_extensions[m] : gltf_material_extensions{};
        material result;
        aiString name;
        if (source.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) result.name = name.C_Str();
        result.base_alpha = std::clamp(base_colour_factor(source).alpha, 0.0f, 1.0f);

        float glossiness = 0;
        const bool specular_glossiness = gltf && source.Get(AI_MATKEY_GLOSSINESS_FACTOR, glossiness) == AI_SUCCESS;
        // The specular-glossiness extension's diffuse texture comes as assimp's diffuse.
        for (aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}) {
            if (specular_glossiness && type == aiTextureType_BASE_COLOR) continue;
            texture_slot base = read_slot(source, type, textures, result.name, warn, texel_values::srgb_colour, extensions);
            if (!base.image) continue;
            result.base_texture = base.image;
            result.wrap_u = base.wrap_u;
            result.wrap_v = base.wrap_v;
            break;
        }
        read_light_and_relief(source, textures, warn, extensions, result);

        if (says_metallic_roughness(source)) {
            read_metallic_roughness(source, gltf, textures, warn, extensions, result);
        } else {
            aiColor3D specular(0, 0, 0);
            float shininess = 0, strength = 1;
            source.Get(AI_MATKEY_COLOR_SPECULAR, specular);
            source.Get(AI_MATKEY_SHININESS, shininess);
            source.Get(AI_MATKEY_SHININESS_STRENGTH, strength);
            strength = std::clamp(strength, 0.0f, 1.0f);
            // Without an exponent there is no highlight to speak of.
            if (shininess > 0)
                result.specular = {std::clamp(specular.r * strength, 0.0f, 1.0f), std::clamp(specular.g * strength, 0.0f, 1.0f),
                                   std::clamp(specular.b * strength, 0.0f, 1.0f)};
            result.shininess = std::clamp(shininess, 0.0f, 4096.0f);
        }

        place_textures(extensions, result);
        if (gltf) {
            const std::string mode = alpha_mode.C_Str();
            if (mode == "MASK") {
                result.alpha_mask = true;
                float cutoff = 0.5f;
                source.Get(AI_MATKEY_GLTF_ALPHACUTOFF, cutoff);
                result.alpha_cutoff = cutoff;
            }
            result.alpha_blend = mode == "BLEND";
        } else {
            // Other formats say it by an opacity below 1, or a texture's alpha (read above).
            result.alpha_blend = result.base_alpha < 1;
        }
        // Thin glass is laid over what is behind it, as a blended surface is.
        if (result.transmission > 0) result.alpha_blend = true;
        out.push_back(std::move(result));
    }
    return out;
}

}  // namespace host
