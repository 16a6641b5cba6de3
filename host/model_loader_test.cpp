/*
 * Runs the loader on small models written as text into the test's temporary folder, and checks the
 * mesh or the error message that comes back. The good files cover a material's colour and colours
 * per vertex; the bad ones go through a helper that turns the thrown error into a string to
 * compare. The extension list is checked both for formats that must be there and for the shape of
 * its entries.
 */
#include "host/model_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace host {
namespace {

// The process id keeps test processes running at once out of each other's files. The stream is a
// temporary, closed at the end of its statement, so the text is on file before the path is
// returned.
std::string write_file(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + "model_loader_" + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Gives "no failure" when the load succeeds, which no expected message equals. Exceptions of other
// types pass through and fail the test.
std::string message_of(const std::string& path) {
    try {
        load_model(path);
    } catch (const model_error& failure) {
        return failure.what();
    }
    return "no failure";
}

TEST(model_loader, reads_triangles_with_their_material_colour) {
    write_file("red.mtl", "newmtl red\nKd 1 0 0\n");
    // The mtllib line has to spell out the name write_file made for "red.mtl", prefix and process
    // id included, or the material is not found.
    std::string path = write_file("quad.obj",
                                  "mtllib model_loader_" + std::to_string(getpid()) + "_red.mtl\n"
                                  "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl red\nf 1 2 3 4\n");
    auto mesh = load_model(path);
    EXPECT_EQ(mesh->triangles.size(), 2u);  // the quad, triangulated
    ASSERT_EQ(mesh->colours.size(), mesh->positions.size());
    EXPECT_EQ(mesh->colours[0].x, 1);
    EXPECT_EQ(mesh->colours[0].y, 0);
    ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
    // The quad lies in the plane z = 0, so its normal is along z; either sign passes.
    EXPECT_NEAR(std::abs(mesh->normals[0].z), 1, 1e-5);
}

TEST(model_loader, reads_vertex_colours) {
    std::string path = write_file("coloured.ply",
                                  "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                  "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
                                  "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                                  "0 0 0 255 0 0\n1 0 0 0 255 0\n0 1 0 0 0 255\n3 0 1 2\n");
    auto mesh = load_model(path);
    ASSERT_EQ(mesh->triangles.size(), 1u);
    float green = 0;
    // The largest green is sought, so the test does not depend on the order of the imported
    // vertices. The file's 255 comes back as 1.
    for (const vec3& c : mesh->colours) green = std::max(green, c.y);
    EXPECT_NEAR(green, 1, 1e-5);
}

TEST(model_loader, names_the_file_and_what_is_wrong) {
    std::string missing = ::testing::TempDir() + "no-such-model.obj";
    EXPECT_EQ(message_of(missing), missing + ": No such file or directory");
    std::string folder = ::testing::TempDir();
    EXPECT_EQ(message_of(folder), folder + ": is a folder, not a model file");
    // The length of 16 takes in the literal's closing zero: 3 control bytes, 12 of text and that
    // one.
    std::string garbage = write_file("garbage.stl", std::string("\x01\x02\x03 not a model", 16));
    // Only the start is compared, since the reason after it is in assimp's words.
    EXPECT_EQ(message_of(garbage).rfind(garbage + ": cannot read the model: ", 0), 0u) << message_of(garbage);
    std::string lines = write_file("lines.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2\nl 2 3\n");
    EXPECT_EQ(message_of(lines), lines + ": the model has no triangles");
    std::string points = write_file("points.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                                  "property float y\nproperty float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n");
    // Points alone: assimp itself refuses to place them, and says why.
    EXPECT_EQ(message_of(points).rfind(points + ": cannot read the model: ", 0), 0u) << message_of(points);
    // Index 9 points past the file's 3 vertices.
    std::string bad_index = write_file("bad_index.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 9\n");
    EXPECT_NE(message_of(bad_index), "no failure");  // refused, one way or another, without a crash
}

// The list the shell completion offers: every extension the README names, as a file name ends.
TEST(model_loader, lists_the_extensions_of_the_formats_it_reads) {
    const std::vector<std::string> extensions = model_extensions();
    for (const char* wanted : {"obj", "ply", "stl", "gltf", "glb", "dae", "fbx"})
        EXPECT_NE(std::find(extensions.begin(), extensions.end(), wanted), extensions.end()) << wanted;
    for (const std::string& extension : extensions) {
        EXPECT_FALSE(extension.empty());
        EXPECT_NE(extension.front(), '.') << extension;
        EXPECT_EQ(extension.find_first_of("*; ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << extension;
    }
}

}  // namespace
}  // namespace host
