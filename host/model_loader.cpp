/*
 * Turns a model file into one triangle mesh: assimp imports the file, then the vertices and faces
 * of the scene's triangle meshes are appended to shared arrays. Positions, normals and colours
 * grow together, one entry a vertex, so that one index serves all three. A file that cannot be
 * used ends in model_error with the path in front. Apart from that, assimp's own list of file
 * patterns is cut into bare extensions.
 */
#include "host/model_loader.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <sys/stat.h>

#include <assimp/Importer.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

// The grey set first is the answer when the material index is out of range or the material has no
// diffuse colour, as a failed lookup leaves it untouched. Alpha is dropped.
vec3 material_colour(const aiScene& scene, const aiMesh& mesh) {
    aiColor4D diffuse(0.8f, 0.8f, 0.8f, 1.0f);
    if (mesh.mMaterialIndex < scene.mNumMaterials)
        aiGetMaterialColor(scene.mMaterials[mesh.mMaterialIndex], AI_MATKEY_COLOR_DIFFUSE, &diffuse);
    return {diffuse.r, diffuse.g, diffuse.b};
}

}  // namespace

std::shared_ptr<triangle_mesh> load_model(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) throw model_error(path + ": " + std::strerror(errno));
    if (S_ISDIR(status.st_mode)) throw model_error(path + ": is a folder, not a model file");

    // The importer owns the scene and frees it on return, so whatever is kept must be copied into
    // the mesh.
    Assimp::Importer importer;
    // Every triangle ends in the file's world coordinates; lines and points stay in meshes of
    // their own, skipped below, so that a file of nothing else is told apart from a bad one.
    // Indices are checked below rather than by assimp's validation, which refuses such files.
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                                       aiProcess_GenSmoothNormals | aiProcess_PreTransformVertices |
                                                       aiProcess_SortByPType);
    if (!scene) throw model_error(path + ": cannot read the model: " + importer.GetErrorString());

    auto mesh = std::make_shared<triangle_mesh>();
    std::size_t triangles = 0;
    // Faces of line and point meshes count too, so the limit is tested on an upper bound, before
    // anything is copied.
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) triangles += scene->mMeshes[m]->mNumFaces;
    if (triangles > max_model_triangles)
        throw model_error(path + ": " + std::to_string(triangles) + " triangles, more than the " +
                          std::to_string(max_model_triangles) + " this host renders");
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh& source = *scene->mMeshes[m];
        if (!(source.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || !source.mVertices) continue;
        // Face indices start from 0 in each source mesh: after a first mesh of 4 vertices, the
        // second's face 0 1 2 becomes 4 5 6.
        const std::uint32_t base = std::uint32_t(mesh->positions.size());
        const vec3 flat = material_colour(*scene, source);
        for (unsigned v = 0; v < source.mNumVertices; ++v) {
            const aiVector3D& p = source.mVertices[v];
            mesh->positions.push_back({p.x, p.y, p.z});
            // A zero normal holds the place where the source has none, keeping normals as long as
            // positions.
            mesh->normals.push_back(source.mNormals ? vec3{source.mNormals[v].x, source.mNormals[v].y,
                                                           source.mNormals[v].z}
                                                    : vec3{0, 0, 0});
            if (source.mColors[0])
                mesh->colours.push_back({source.mColors[0][v].r, source.mColors[0][v].g, source.mColors[0][v].b});
            else
                mesh->colours.push_back(flat);
        }
        for (unsigned f = 0; f < source.mNumFaces; ++f) {
            const aiFace& face = source.mFaces[f];
            if (face.mNumIndices != 3) continue;
            bool inside = true;
            for (int k = 0; k < 3; ++k) inside = inside && face.mIndices[k] < source.mNumVertices;
            if (!inside) continue;
            mesh->triangles.push_back({base + face.mIndices[0], base + face.mIndices[1], base + face.mIndices[2]});
        }
    }
    if (mesh->triangles.empty()) throw model_error(path + ": the model has no triangles");
    return mesh;
}


std::vector<std::string> model_extensions() {
    std::string list;  // "*.3ds;*.obj;..."
    Assimp::Importer().GetExtensionList(list);
    std::vector<std::string> extensions;
    // In "*.3ds;*.obj" the first pass takes characters 0 to 4 and goes on at 6; the last finds no
    // semicolon, takes the rest and steps past the end, which stops the loop.
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(';', at);
        if (end == std::string::npos) end = list.size();
        std::string pattern = list.substr(at, end - at);
        if (pattern.rfind("*.", 0) == 0) {
            std::string extension = pattern.substr(2);
            // tolower is undefined for negative values other than EOF, which a plain char may
            // hold, hence the cast.
            for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
            extensions.push_back(extension);
        }
        at = end + 1;
    }
    return extensions;
}

}  // namespace host
