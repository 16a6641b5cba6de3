#include "host/model/model_materials.h"

#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "host/model/texture_decoding.h"
#include "host/model/texture_reference.h"
#include "quicktime/file.h"

namespace host {

namespace {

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

std::string folder_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Decodes each texture once however many materials use it, and however many spellings of one
// file name it, within the budget of decoded textures; remembers what failed so that it is
// warned about once.
class texture_cache {
public:
    texture_cache(const aiScene& scene, model_reference_rule rule)
        : scene_(scene), rule_(std::move(rule)), folder_(folder_of(rule_.model_path)) {}

    std::shared_ptr<const texture> get(const std::string& reference, const std::string& material_name,
                                       const warning_sink& warn) {
        auto found = done_.find(reference);
        if (found != done_.end()) return found->second;
        std::shared_ptr<const texture> result;
        try {
            result = load(reference);
        } catch (const texture_error& failure) {
            if (warn)
                warn("texture " + shown(reference) + " of material \"" + material_name + "\": " + failure.what() +
                     "; the material's colour is used instead");
        }
        done_[reference] = result;
        return result;
    }

private:
    std::shared_ptr<const texture> load(const std::string& reference) {
        // "*N" and, for some formats, a file name name a texture inside the model file.
        if (const aiTexture* embedded = scene_.GetEmbeddedTexture(reference.c_str())) {
            if (!embedded->pcData) throw texture_error("the embedded texture holds no data");
            if (embedded->mHeight == 0)
                return counted(decode_texture(reinterpret_cast<const std::uint8_t*>(embedded->pcData),
                                              embedded->mWidth, decoded_bytes_));
            return counted(texture_from_bgra(int(std::min<unsigned>(embedded->mWidth, 1u << 30)),
                                             int(std::min<unsigned>(embedded->mHeight, 1u << 30)),
                                             reinterpret_cast<const std::uint8_t*>(embedded->pcData), decoded_bytes_));
        }
        texture_source source = resolve_texture_reference(folder_, reference);
        if (!source.file.empty()) {
            if (!quicktime::file_exists(source.file)) throw texture_error(std::strerror(ENOENT));
            std::string refusal;
            source.file = resolve_model_reference(rule_, source.file, refusal);
            if (source.file.empty()) throw texture_error("not read: " + refusal);
            // The resolved file, whatever the reference's spelling ("t.png", "./t.png", "a/../t.png").
            if (auto known = by_file_.find(source.file); known != by_file_.end()) return known->second;
        }
        std::vector<std::uint8_t> bytes = read_texture_source(source);
        std::shared_ptr<const texture> decoded = counted(decode_texture(bytes.data(), bytes.size(), decoded_bytes_));
        if (!source.file.empty()) by_file_[source.file] = decoded;
        return decoded;
    }

    std::shared_ptr<const texture> counted(texture decoded) {
        decoded_bytes_ += decoded_texture_bytes(decoded);
        return std::make_shared<const texture>(std::move(decoded));
    }

    // A data: URI is named by its start only.
    static std::string shown(const std::string& reference) {
        return "\"" + (reference.size() > 48 ? reference.substr(0, 40) + "..." : reference) + "\"";
    }

    const aiScene& scene_;
    model_reference_rule rule_;
    std::string folder_;
    std::map<std::string, std::shared_ptr<const texture>> done_;     // by reference
    std::map<std::string, std::shared_ptr<const texture>> by_file_;  // by the file resolved
    std::uint64_t decoded_bytes_ = 0;
};

}  // namespace

material_colour base_colour_factor(const aiMaterial& source) {
    aiColor4D colour(1, 1, 1, 1);
    // glTF 2's base colour factor; otherwise the diffuse colour, and its opacity.
    if (source.Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS) {
        colour = aiColor4D(0.8f, 0.8f, 0.8f, 1.0f);
        source.Get(AI_MATKEY_COLOR_DIFFUSE, colour);
        float opacity = 1;
        if (source.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS) colour.a = opacity;
    }
    return {{colour.r, colour.g, colour.b}, colour.a};
}

std::vector<material> read_materials(const aiScene& scene, const model_reference_rule& rule, const warning_sink& warn) {
    texture_cache textures(scene, rule);
    std::vector<material> out;
    for (unsigned m = 0; m < scene.mNumMaterials; ++m) {
        const aiMaterial& source = *scene.mMaterials[m];
        material result;
        aiString name;
        if (source.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) result.name = name.C_Str();
        result.base_alpha = std::clamp(base_colour_factor(source).alpha, 0.0f, 1.0f);

        for (aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}) {
            aiString path;
            unsigned uv_set = 0;
            if (source.GetTexture(type, 0, &path, nullptr, &uv_set) != AI_SUCCESS) continue;
            if (uv_set != 0) continue;  // only the first set of texture coordinates is kept
            int wrap_u = aiTextureMapMode_Wrap, wrap_v = aiTextureMapMode_Wrap;
            source.Get(AI_MATKEY_MAPPINGMODE_U(type, 0), wrap_u);
            source.Get(AI_MATKEY_MAPPINGMODE_V(type, 0), wrap_v);
            result.wrap_u = wrap_of(wrap_u);
            result.wrap_v = wrap_of(wrap_v);
            result.base_texture = textures.get(path.C_Str(), result.name, warn);
            break;
        }

        // Some importers fill the metallic and roughness keys for every material; only glTF's
        // shading model says they are the material's own.
        int shading = 0;
        float metallic = 1, roughness = 1;  // glTF's defaults
        if (source.Get(AI_MATKEY_SHADING_MODEL, shading) == AI_SUCCESS && shading == aiShadingMode_PBR_BRDF) {
            source.Get(AI_MATKEY_METALLIC_FACTOR, metallic);
            source.Get(AI_MATKEY_ROUGHNESS_FACTOR, roughness);
            result.metallic_roughness = true;
            result.metallic = std::clamp(metallic, 0.0f, 1.0f);
            result.roughness = std::clamp(roughness, 0.0f, 1.0f);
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

        aiString alpha_mode;
        if (source.Get(AI_MATKEY_GLTF_ALPHAMODE, alpha_mode) == AI_SUCCESS &&
            std::string(alpha_mode.C_Str()) == "MASK") {
            result.alpha_mask = true;
            float cutoff = 0.5f;
            source.Get(AI_MATKEY_GLTF_ALPHACUTOFF, cutoff);
            result.alpha_cutoff = cutoff;
        }
        out.push_back(std::move(result));
    }
    return out;
}

}  // namespace host
