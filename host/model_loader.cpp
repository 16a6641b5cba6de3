#include "host/model_loader.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <sys/stat.h>

#include <assimp/Importer.hpp>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

// Normals that a file lacks are made smooth across edges up to this angle and kept sharp at
// steeper ones, so that a sphere is round and a box stays a box.
constexpr float crease_degrees = 60;

}  // namespace

std::shared_ptr<triangle_mesh> load_model(const std::string& path, const warning_sink& warn) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) throw model_error(path + ": " + std::strerror(errno));
    if (S_ISDIR(status.st_mode)) throw model_error(path + ": is a folder, not a model file");

    Assimp::Importer importer;
    importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, crease_degrees);
    // Every triangle ends in the file's world coordinates; lines and points stay in meshes of
    // their own, skipped below, so that a file of nothing else is told apart from a bad one.
    // Indices are checked below rather than by assimp's validation, which refuses such files.
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                                       aiProcess_GenSmoothNormals | aiProcess_PreTransformVertices |
                                                       aiProcess_SortByPType);
    if (!scene) throw model_error(path + ": cannot read the model: " + importer.GetErrorString());

    auto mesh = std::make_shared<triangle_mesh>();
    mesh->materials = read_materials(*scene, path, warn);
    mesh->materials.push_back(material{});  // for meshes whose material index is out of range
    std::size_t triangles = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) triangles += scene->mMeshes[m]->mNumFaces;
    if (triangles > max_model_triangles)
        throw model_error(path + ": " + std::to_string(triangles) + " triangles, more than the " +
                          std::to_string(max_model_triangles) + " this host renders");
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
            mesh->colours.push_back({colour.r * factor.x, colour.g * factor.y, colour.b * factor.z});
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
    return mesh;
}

}  // namespace host
