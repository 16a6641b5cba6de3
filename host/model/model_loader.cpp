#include "host/model/model_loader.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <sys/stat.h>

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "budgets/budgets.h"
#include "host/model/long_references.h"
#include "host/model/declared_counts.h"
#include "host/model/model_materials.h"
#include "host/model/model_references.h"
#include "host/model/vertex_normals.h"
#include "host/render/srgb.h"
#include "quicktime/file.h"

namespace host {

namespace {

// Every file assimp opens besides the model itself passes the model's reference rule.
class contained_io_system : public Assimp::DefaultIOSystem {
public:
    contained_io_system(const std::string& path, const model_load_options& options)
        : rule_{path, options.allow_outside_references}, warn_(options.warn) {}
    // Assimp's own answer opens the file, which waits forever on a FIFO.
    bool Exists(const char* file) const override { return quicktime::file_exists(file); }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        std::string refusal;
        std::string real = resolve_model_reference(rule_, file, refusal);
        if (real.empty()) {
            // A file that does not exist is for assimp to report; it may only be probing.
            // Once per file, though assimp may try it again.
            if (quicktime::file_exists(file) && warn_ && warned_.insert(refusal).second)
                warn_(rule_.model_path + ": not read: " + refusal);
            return nullptr;
        }
        return Assimp::DefaultIOSystem::Open(real.c_str(), mode);
    }

private:
    model_reference_rule rule_;
    std::function<void(const std::string&)> warn_;
    std::set<std::string> warned_;
};

class progress_relay : public Assimp::ProgressHandler {
public:
    explicit progress_relay(std::function<void(float)> tell) : tell_(std::move(tell)) {}
    bool Update(float share) override {
        tell_(share);
        return true;  // go on
    }

private:
    std::function<void(float)> tell_;
};

std::uint32_t little32(const unsigned char* at) {
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

// A binary glTF's header and chunk lengths checked against the file before assimp allocates
// what they claim.
void check_binary_gltf(const std::string& path, std::uint64_t file_size) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) throw model_error(path + ": " + std::strerror(errno));
    unsigned char header[12];
    const bool binary = std::fread(header, 1, sizeof header, in) == sizeof header && std::memcmp(header, "glTF", 4) == 0;
    std::uint64_t offset = sizeof header;
    std::string fault;
    if (binary && little32(header + 8) > file_size)
        fault = "the header claims " + std::to_string(little32(header + 8)) + " bytes";
    while (binary && fault.empty() && offset + 8 <= file_size) {
        unsigned char chunk[8];
        if (std::fseek(in, long(offset), SEEK_SET) != 0 || std::fread(chunk, 1, sizeof chunk, in) != sizeof chunk) break;
        const std::uint64_t length = little32(chunk);
        if (length > file_size - offset - 8)
            fault = "the chunk at " + std::to_string(offset) + " claims " + std::to_string(length) + " bytes";
        offset += 8 + length;
    }
    std::fclose(in);
    if (!fault.empty())
        throw model_error(path + ": cannot read the model: " + fault + ", and the file has " + std::to_string(file_size));
}

}  // namespace

std::shared_ptr<triangle_mesh> load_model(const std::string& path, const model_load_options& options) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) throw model_error(path + ": " + std::strerror(errno));
    if (std::string what = quicktime::not_regular_file(path); !what.empty())
        throw model_error(path + ": " + what + ", not a model file");
    check_binary_gltf(path, std::uint64_t(status.st_size));
    long_references cut = check_declared_counts(path, std::uint64_t(status.st_size));
    if (warn_of_long_references({path, options.allow_outside_references}, options.warn)) cut.read = true;

    Assimp::Importer importer;
    importer.SetIOHandler(new contained_io_system(path, options));  // the importer owns it
    if (options.progress) importer.SetProgressHandler(new progress_relay(options.progress));  // and this
    // Every triangle ends in the file's world coordinates; lines and points stay in meshes of
    // their own, skipped below, so that a file of nothing else is told apart from a bad one.
    // Indices are checked below rather than by assimp's validation, which refuses such files.
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                                       aiProcess_PreTransformVertices |
                                                       aiProcess_SortByPType);
    if (!scene) throw model_error(path + ": cannot read the model: " + importer.GetErrorString());

    // PLY says nothing of its colours' curve: its 8-bit colours are as a screen shows them
    // (scanners', MeshLab's), sRGB, and are decoded so. glTF's are linear by definition.
    std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    for (char& c : ending) c = char(std::tolower(static_cast<unsigned char>(c)));
    const bool srgb_colours = ending == ".ply";
    auto decoded = [&](float c) { return srgb_colours ? srgb_to_linear(std::clamp(c, 0.0f, 1.0f)) : c; };

    auto mesh = std::make_shared<triangle_mesh>();
    mesh->materials = read_materials(*scene, {path, options.allow_outside_references}, options.warn, cut);
    mesh->materials.push_back(material{});  // for meshes whose material index is out of range
    std::size_t triangles = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) triangles += scene->mMeshes[m]->mNumFaces;
    if (triangles > budgets::limit(budgets::model_triangles))
        throw model_error(path + ": " + budgets::over(budgets::model_triangles, triangles));
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh& source = *scene->mMeshes[m];
        if (!(source.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || !source.mVertices) continue;
        const std::uint32_t base = std::uint32_t(mesh->positions.size());
        const bool known = source.mMaterialIndex < scene->mNumMaterials;
        const std::uint32_t material_index = known ? source.mMaterialIndex : scene->mNumMaterials;
        const vec3 factor = known ? base_colour_factor(*scene->mMaterials[material_index]).colour : vec3{0.8f, 0.8f, 0.8f};
        for (unsigned v = 0; v < source.mNumVertices; ++v) {
            const aiVector3D& p = source.mVertices[v];
            mesh->positions.push_back({p.x, p.y, p.z});
            mesh->normals.push_back(source.mNormals ? vec3{source.mNormals[v].x, source.mNormals[v].y,
                                                           source.mNormals[v].z}
                                                    : vec3{0, 0, 0});
            // Vertex colours times the material's colour factor, multiplied once here.
            const aiColor4D colour = source.mColors[0] ? source.mColors[0][v] : aiColor4D(1, 1, 1, 1);
            mesh->colours.push_back({decoded(colour.r) * factor.x, decoded(colour.g) * factor.y, decoded(colour.b) * factor.z});
            const aiVector3D uv = source.mTextureCoords[0] ? source.mTextureCoords[0][v] : aiVector3D(0, 0, 0);
            mesh->texture_coordinates.push_back({uv.x, uv.y});
        }
        for (unsigned f = 0; f < source.mNumFaces; ++f) {
            const aiFace& face = source.mFaces[f];
            if (face.mNumIndices != 3) continue;
            bool inside = true;
            for (int k = 0; k < 3; ++k) inside = inside && face.mIndices[k] < source.mNumVertices;
            if (!inside) continue;
            mesh->triangles.push_back({base + face.mIndices[0], base + face.mIndices[1], base + face.mIndices[2]});
            mesh->triangle_materials.push_back(material_index);
        }
    }
    if (mesh->triangles.empty()) throw model_error(path + ": the model has no triangles");
    // Normals the file lacks, in part or in whole, or gives as zero or NaN (assimp's own
    // generator passes over a mesh that has some).
    mend_vertex_normals(*mesh);
    return mesh;
}

std::vector<std::string> model_extensions() {
    std::string list;  // "*.3ds;*.obj;..."
    Assimp::Importer().GetExtensionList(list);
    std::vector<std::string> extensions;
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(';', at);
        if (end == std::string::npos) end = list.size();
        std::string pattern = list.substr(at, end - at);
        if (pattern.rfind("*.", 0) == 0) {
            std::string extension = pattern.substr(2);
            for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
            extensions.push_back(extension);
        }
        at = end + 1;
    }
    return extensions;
}

}  // namespace host
