// Writes the seed corpus of the model reply fuzzer: replies as the model reader writes them,
// made by its own writer. Usage: make_reply_corpus FOLDER
#include <stdio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/model/reader_reply.h"

namespace {

// Every per-vertex list has four entries, one for each position, and triangle_materials has one
// for each triangle: the first is painted, the second plain.
host::triangle_mesh textured_mesh() {
    host::triangle_mesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}};
    mesh.colours = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.texture_coordinates = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    mesh.occlusion = {1, 1, 0.5f, 0.25f};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    auto image = std::make_shared<host::texture>();
    // A full chain of levels with sides 4, 2 and 1, holding 64, 16 and 4 values at four per texel.
    for (int side = 4; side >= 1; side /= 2)
        image->levels.push_back({side, side, std::vector<std::uint16_t>(std::size_t(side) * side * 4, 0x1234)});
    host::material painted;
    painted.name = "painted";
    painted.base_texture = image;
    // Both slots point to the same texture object, so the reply covers an image used twice.
    painted.normal_texture.image = image;
    host::material plain;
    plain.metallic_roughness = true;
    mesh.materials = {painted, plain};
    mesh.triangle_materials = {0, 1};
    return mesh;
}

// What the writer sends, through a file.
void save(const std::string& path, void (*send)(host::reply_writer&)) {
    // The stream serves only to open and close the file; the writer works on its descriptor, so
    // everything must be sent before fclose.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    host::reply_writer writer(fileno(file));
    send(writer);
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_reply_corpus FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder);
    save(folder + "/textured", [](host::reply_writer& out) {
        out.warning("model.obj: not read: ../outside.png");
        out.progress(0.5f);
        out.mesh(textured_mesh());
    });
    // Only positions and triangles are set, so this reply carries a mesh whose optional lists are
    // all empty.
    save(folder + "/bare", [](host::reply_writer& out) {
        host::triangle_mesh mesh;
        mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh.triangles = {{0, 1, 2}};
        out.mesh(mesh);
    });
    // A reply that ends in a failure instead of a mesh, after a negative progress value.
    save(folder + "/failure", [](host::reply_writer& out) {
        out.progress(-1);
        out.failure("model.ply: cannot read the model: no faces");
    });
    return 0;
}
