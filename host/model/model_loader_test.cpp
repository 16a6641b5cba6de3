/*
 * Writes tiny model files to disk, feeds them to load_model and checks the mesh, the text of the
 * model_error or the warnings that come back. The plain tests put their files straight into the
 * temporary folder through write_file. Tests on the fixture get a scratch folder with a model
 * folder inside, so that a reference can point within or beyond it. The last tests send the loaded
 * mesh on through the rasterizer and compare brightness, since wrong normals show there as wrong
 * shading.
 */
#include "host/model/model_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/render/rasterizer.h"
#include "tests/support/test_files.h"

namespace host {
namespace {

// The process id in the name keeps test processes running side by side from overwriting each
// other's files; within one process, the same name replaces the earlier file. The unnamed stream
// is destroyed at the end of its statement, which flushes and closes the file before the path is
// handed out.
std::string write_file(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + "model_loader_" + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Turns a refusal into a string to compare. A load that succeeds gives the marker "no failure",
// and an exception of another type passes through and fails the test.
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
    // The mtllib line has to spell out the prefix that write_file puts before "red.mtl", or the
    // material would not be found.
    std::string path = write_file("quad.obj",
                                  "mtllib model_loader_" + std::to_string(getpid()) + "_red.mtl\n"
                                  "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl red\nf 1 2 3 4\n");
    auto mesh = load_model(path);
    EXPECT_EQ(mesh->triangles.size(), 2u);  // the quad, triangulated
    // Colours and normals run parallel to positions, one per vertex, so a vertex index serves for
    // each of them.
    ASSERT_EQ(mesh->colours.size(), mesh->positions.size());
    EXPECT_EQ(mesh->colours[0].x, 1);
    EXPECT_EQ(mesh->colours[0].y, 0);
    ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
    // The quad lies in the plane z = 0, so its unit normal is (0, 0, 1) or (0, 0, -1); the
    // absolute value accepts either side.
    EXPECT_NEAR(std::abs(mesh->normals[0].z), 1, 1e-5);
}

// A PLY triangle whose corners have these colour bytes ("R G B" each).
std::string coloured_ply(const std::string& name, const char* first, const char* second, const char* third) {
    // Each colour is pasted as text after its vertex's x, y and z, so it must hold exactly three
    // numbers. The last line is the face: a count of 3, then the vertex indices 0 1 2.
    return write_file(name, std::string("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                        "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
                                        "element face 1\nproperty list uchar int vertex_indices\nend_header\n") +
                                "0 0 0 " + first + "\n1 0 0 " + second + "\n0 1 0 " + third + "\n3 0 1 2\n");
}

TEST(model_loader, reads_vertex_colours) {
    auto mesh = load_model(coloured_ply("coloured.ply", "255 0 0", "0 255 0", "0 0 255"));
    ASSERT_EQ(mesh->triangles.size(), 1u);
    float green = 0;
    // Takes the greenest vertex instead of the second one, so the test does not depend on the
    // order in which the loader returns vertices.
    for (const vec3& c : mesh->colours) green = std::max(green, c.y);
    EXPECT_NEAR(green, 1, 1e-5);
}

TEST(model_loader, decodes_a_ply_files_colours_from_srgb) {
    // Half grey as a screen shows it is a fifth of the light.
    auto mesh = load_model(coloured_ply("grey.ply", "128 128 128", "128 128 128", "128 128 128"));
    ASSERT_FALSE(mesh->colours.empty());
    // 128 / 255 is 0.502, and the sRGB curve gives ((0.502 + 0.055) / 1.055)^2.4, about 0.2158. A
    // byte that was merely scaled would arrive as 0.502 and fail.
    EXPECT_NEAR(mesh->colours[0].x, 0.2158f, 1e-3);
}

TEST(model_loader, names_the_file_and_what_is_wrong) {
    std::string missing = ::testing::TempDir() + "no-such-model.obj";
    EXPECT_EQ(message_of(missing), missing + ": No such file or directory");
    std::string folder = ::testing::TempDir();
    EXPECT_EQ(message_of(folder), folder + ": is a folder, not a model file");
    // The explicit length of 16 takes in three control bytes, twelve characters of text and the
    // literal's closing NUL.
    std::string garbage = write_file("garbage.stl", std::string("\x01\x02\x03 not a model", 16));
    // rfind with position 0 can match only at the start, so this tests a prefix. What follows the
    // prefix is left open.
    EXPECT_EQ(message_of(garbage).rfind(garbage + ": cannot read the model: ", 0), 0u) << message_of(garbage);
    // Well-formed OBJ with line elements but no faces, so it is the lack of triangles that gets
    // reported, not a parse error.
    std::string lines = write_file("lines.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2\nl 2 3\n");
    EXPECT_EQ(message_of(lines), lines + ": the model has no triangles");
    std::string points = write_file("points.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                                  "property float y\nproperty float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n");
    // Points alone: assimp itself refuses to place them, and says why.
    EXPECT_EQ(message_of(points).rfind(points + ": cannot read the model: ", 0), 0u) << message_of(points);
    std::string bad_index = write_file("bad_index.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 9\n");
    EXPECT_NE(message_of(bad_index), "no failure");  // refused, one way or another, without a crash
}

// The list the shell completion offers: every extension docs/capture.md names, as a file name ends.
TEST(model_loader, lists_the_extensions_of_the_formats_it_reads) {
    const std::vector<std::string> extensions = model_extensions();
    // The list may hold more than these; only their presence is required.
    for (const char* wanted : {"obj", "ply", "stl", "gltf", "glb", "dae", "fbx"})
        EXPECT_NE(std::find(extensions.begin(), extensions.end(), wanted), extensions.end()) << wanted;
    for (const std::string& extension : extensions) {
        EXPECT_FALSE(extension.empty());
        EXPECT_NE(extension.front(), '.') << extension;
        // An entry is one bare lower-case extension. A piece left over from a pattern list such as
        // "*.obj;*.ply" would be caught by the star, the semicolon or the leading dot.
        EXPECT_EQ(extension.find_first_of("*; ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << extension;
    }
}

TEST(model_loader, made_normals_keep_a_box_flat_and_smooth_gentle_edges) {
    // A cube without normals: every vertex takes its own face's normal, none a corner's mean.
    std::string cube = write_file("cube.obj",
                                  "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                                  "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n");
    auto box = load_model(cube);
    // Six quads, two triangles each.
    ASSERT_EQ(box->triangles.size(), 12u);
    for (const vec3& n : box->normals) {
        // A unit normal along an axis has one component of size 1. The mean of the three faces at
        // a cube's corner would have 0.577 in each, so smoothing across the edges fails here.
        float largest = std::max({std::abs(n.x), std::abs(n.y), std::abs(n.z)});
        EXPECT_NEAR(largest, 1, 1e-4) << n.x << " " << n.y << " " << n.z;
    }
    // A pyramid whose neighbouring faces meet at 43 degrees: within the crease angle, so the
    // apex's normals lean from their own face's (z 0.86) towards the neighbours'.
    std::string cap = write_file("cap.obj", "v 0 0 1\nv 1 0 0.577\nv 0 1 0.577\nv -1 0 0.577\nv 0 -1 0.577\n"
                                            "f 1 2 3\nf 1 3 4\nf 1 4 5\nf 1 5 2\n");
    auto smooth = load_model(cap);
    int apexes = 0;
    // The loader may return the apex more than once, so each vertex at z = 1 is checked, and the
    // count shows afterwards that the loop checked at least one.
    for (std::size_t v = 0; v < smooth->positions.size(); ++v)
        if (smooth->positions[v].z == 1) {
            ++apexes;
            // The bound lies between flat and smoothed: a face's own normal has z 0.86, while an
            // equal mean of it and its two neighbours has about 0.98.
            EXPECT_GT(std::abs(smooth->normals[v].z), 0.9f);
        }
    EXPECT_GT(apexes, 0);
}

namespace fs = std::filesystem;

// A folder with a model folder inside it, and a triangle's three vertices as a glTF buffer
// both inside the model's folder and beside it.
class model_references : public ::testing::Test {
protected:
    void SetUp() override {
        root = scratch.path();
        fs::create_directories(root / "model");
        // Nine floats make 36 bytes, the byteLength that gltf_naming declares.
        const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        // Both buffers hold the same bytes, so a test that reads one and refuses the other can
        // differ only by where the file lies.
        for (const fs::path& buffer : {root / "model" / "tri.bin", root / "secret.bin"})
            std::ofstream(buffer, std::ios::binary).write(reinterpret_cast<const char*>(triangle), sizeof triangle);
    }
    // Writes the one model, model/tri.gltf, over any earlier one. The URI goes into the JSON as it
    // is, so it must contain nothing that needs escaping, such as a quote or a backslash.
    std::string gltf_naming(const std::string& uri) {
        const std::string path = (root / "model" / "tri.gltf").string();
        std::ofstream(path) << R"({"asset":{"version":"2.0"},"buffers":[{"uri":")" << uri
                            << R"(","byteLength":36}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
                               R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
                               R"("min":[0,0,0],"max":[1,1,0]}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
                               R"("nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})";
        return path;
    }
    quicktime_testing::scratch_folder scratch;
    fs::path root;
};

TEST_F(model_references, reads_a_buffer_inside_the_models_folder) {
    std::vector<std::string> warnings;
    // The first option, false here, says whether files outside the model's folder may be read; the
    // second receives the warnings.
    auto mesh = load_model(gltf_naming("tri.bin"), {false, [&](const std::string& w) { warnings.push_back(w); }, {}, {}});
    EXPECT_EQ(mesh->triangles.size(), 1u);
    EXPECT_TRUE(warnings.empty());
}

// The URI is a function because it depends on the scratch folder, which is known only once SetUp
// has run. A function pointer takes only lambdas that capture nothing.
struct outside_buffer {
    const char* name;
    std::string (*uri)(const fs::path& root);
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const outside_buffer& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class model_outside_reference : public model_references, public ::testing::WithParamInterface<outside_buffer> {};

TEST_P(model_outside_reference, is_refused_with_a_warning_unless_allowed) {
    // Called once per test, since making the URI may also create a link on disk.
    const std::string model = gltf_naming(GetParam().uri(root));
    std::vector<std::string> warnings;
    EXPECT_THROW(load_model(model, {false, [&](const std::string& w) { warnings.push_back(w); }, {}, {}}), model_error);
    ASSERT_EQ(warnings.size(), 1u);
    // The warning names resolved paths, and the temporary folder may itself be reached through a
    // link, so the expected text is built from the canonical root.
    const std::string real_root = fs::canonical(root).string();
    EXPECT_NE(warnings[0].find(real_root + "/secret.bin): outside the model's folder " + real_root + "/model"),
              std::string::npos)
        << warnings[0];
    EXPECT_EQ(warnings[0].rfind(model + ": not read: ", 0), 0u) << warnings[0];

    // The same model loads once outside files are allowed, which shows that the refusal came from
    // the rule and not from a path that leads nowhere. The first load's warning has to be cleared
    // for the emptiness check to mean anything.
    warnings.clear();
    auto mesh = load_model(model, {true, [&](const std::string& w) { warnings.push_back(w); }, {}, {}});
    EXPECT_EQ(mesh->triangles.size(), 1u);
    EXPECT_TRUE(warnings.empty());
}

const outside_buffer outside_buffers[] = {
    {"dot_dot", [](const fs::path&) { return std::string("../secret.bin"); }},
    // Assimp puts the model's folder before an absolute path; enough ".." reach it all the same.
    {"up_to_the_root",
     [](const fs::path& root) {
         // The canonical path starts with the slash that joins the two parts. Surplus ".." do no
         // harm, as the root's parent is the root itself.
         return "../../../../../../../../../../../../../../../.." + fs::canonical(root / "secret.bin").string();
     }},
    {"link_inside",
     [](const fs::path& root) {
         // The name lies inside the model's folder and only its target lies outside, so a check of
         // the spelling alone would let it through. Creating the link fails if it already exists.
         fs::create_symlink(root / "secret.bin", root / "model" / "link.bin");
         return std::string("link.bin");
     }},
};

// The case's name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(buffers, model_outside_reference, ::testing::ValuesIn(outside_buffers),
                         [](const auto& info) { return std::string(info.param.name); });

// Opening a FIFO for reading normally blocks until a writer appears, and none does here: a loader
// that opened the file before looking at its type would hang the test.
TEST_F(model_references, refuses_a_fifo_as_the_model_at_once) {
    const fs::path fifo = root / "model.obj";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(message_of(fifo.string()), fifo.string() + ": is a FIFO (named pipe), not a model file");
}

TEST_F(model_references, refuses_a_fifo_as_a_buffer) {
    // The pipe lies inside the model's folder, so its location is acceptable and only its type can
    // get it refused.
    ASSERT_EQ(::mkfifo((root / "model" / "pipe.bin").c_str(), 0600), 0);
    std::vector<std::string> warnings;
    EXPECT_THROW(load_model(gltf_naming("pipe.bin"), {false, [&](const std::string& w) { warnings.push_back(w); }, {}, {}}),
                 model_error);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("pipe.bin: is a FIFO (named pipe), not a regular file"), std::string::npos) << warnings[0];
}

// 22 bytes whose header and first chunk claim 4 GiB: refused before anything is allocated.
TEST_F(model_references, refuses_a_binary_gltf_whose_chunks_claim_more_than_the_file) {
    const fs::path glb = root / "forged.glb";
    // A 12-byte header with a length of 22, then an 8-byte chunk header and the two bytes "{}".
    // The chunk's length, little-endian f0 ff ff ff, is 4294967280. Added to the 20 bytes before
    // its data in 32 bits it would wrap round to 4, which looks as if it fitted.
    const unsigned char bytes[22] = {'g', 'l', 'T', 'F', 2, 0, 0, 0, 22, 0, 0, 0,
                                     0xf0, 0xff, 0xff, 0xff, 'J', 'S', 'O', 'N', '{', '}'};
    std::ofstream(glb, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    EXPECT_EQ(message_of(glb.string()),
              glb.string() + ": cannot read the model: the chunk at 12 claims 4294967280 bytes, and the file has 22");
}

// Scenes seen through the renderer: what the loaded normals do to the picture.
float luma(const host_pixel& p) { return 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b; }

image_buffer render_from(const std::shared_ptr<const triangle_mesh>& mesh, const camera_view& camera, vec3 light,
                         int size = 96) {
    render_settings settings;
    settings.threads = 2;
    image_buffer image(size, size, settings.background);
    render_meshes({{mesh, identity()}}, camera, light, settings, image, 0, size);
    return image;
}

// Shared by both cubes of the picture comparison, so that they differ only in their normals.
const char* cube_corners = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n";

TEST(model_loader, a_box_without_normals_on_a_floor_with_them_is_lit_like_the_floor) {
    // One mesh: a floor with a normal on each vertex, a box on it with none (in one OBJ group,
    // so that assimp hands over zero normals for the box).
    std::string scene = write_file("mixed.obj",
                                   std::string("v -3 0 -3\nv 3 0 -3\nv 3 0 3\nv -3 0 3\nvn 0 1 0\n") +
                                       "v -0.5 0 -0.5\nv 0.5 0 -0.5\nv 0.5 1 -0.5\nv -0.5 1 -0.5\n"
                                       "v -0.5 0 0.5\nv 0.5 0 0.5\nv 0.5 1 0.5\nv -0.5 1 0.5\n"
                                       "f 1//1 4//1 3//1 2//1\n"
                                       "f 5 8 7 6\nf 9 10 11 12\nf 5 6 10 9\nf 8 12 11 7\nf 5 9 12 8\nf 6 7 11 10\n");
    // The box's vertices are numbered on from the floor's four, as 5 to 12, and its faces name no
    // normal.
    auto mesh = load_model(scene);
    // Seen from above, lit from above: the lid and the floor both face the light.
    const camera_view above{{0, 10, 0.01f}, {0, 0, 0}, {0, 0, -1}, 60, perspective_mode};
    // The camera looks down along y, so its up direction is -z; an up along y would be parallel to
    // the view.
    image_buffer image = render_from(mesh, above, {0.2f, 1, 0.1f});
    const float lid = luma(image.at(48, 48)), floor = luma(image.at(8, 8));
    // Two black pixels would also agree, so some brightness is required before the two are
    // compared.
    EXPECT_GT(floor, 0.1f);
    EXPECT_NEAR(lid, floor, 0.1f * floor) << "lid " << lid << ", floor " << floor;
}

TEST(model_loader, a_cube_with_and_without_file_normals_gives_the_same_picture) {
    std::string faces = "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n";
    std::string bare = write_file("bare.obj", std::string(cube_corners) + faces);
    // Each face keeps the corners and winding it has in the bare cube, and the n-th face names the
    // n-th normal, which points outwards.
    std::string with = write_file("with.obj", std::string(cube_corners) +
                                                  "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 0 1 0\nvn -1 0 0\nvn 1 0 0\n"
                                                  "f 1//1 4//1 3//1 2//1\nf 5//2 6//2 7//2 8//2\nf 1//3 2//3 6//3 5//3\n"
                                                  "f 4//4 8//4 7//4 3//4\nf 1//5 5//5 8//5 4//5\nf 2//6 3//6 7//6 6//6\n");
    // From this corner the faces towards +x, +y and +z are in view, with the edges between them,
    // where smoothed normals would show.
    const camera_view corner{{3.5f, 2.8f, 3.1f}, {0.5f, 0.5f, 0.5f}, {0, 1, 0}, 40, perspective_mode};
    image_buffer a = render_from(load_model(bare), corner, {0.3f, 1, 0.6f});
    image_buffer b = render_from(load_model(with), corner, {0.3f, 1, 0.6f});
    // The largest difference is kept instead of a mean, so an error in a few pixels along an edge
    // is not averaged away.
    float largest = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) largest = std::max(largest, std::abs(luma(a.at(x, y)) - luma(b.at(x, y))));
    EXPECT_LT(largest, 1e-3f);
}

}  // namespace
}  // namespace host
