/*
 * Writes small PLY, glTF and OBJ files into a scratch folder and checks which of them are refused,
 * with which message, and which pass. Text builders make the headers, node chains and binary
 * containers, so that a claim of millions of faces or thousands of levels costs only a few bytes
 * to state. The refused files go through load_model and must fail quickly with the exact message;
 * the others go to check_declared_counts directly, which also answers the image references that
 * are cut short. The nesting limit comes from an environment variable, so tests that depend on its
 * value clear or set it.
 */
#include "host/model/declared_counts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "host/model/model_loader.h"
#include "tests/support/test_files.h"

namespace host {
namespace {

using quicktime_testing::scratch_folder;

// The face count is text, so a case can claim any number while the vertex count stays 3. In binary
// the honest body is 36 bytes of vertices (3 x 3 floats of 4 bytes) and 13 for one triangle: a
// count byte and three 4-byte indices.
std::string ply_header(const std::string& format, const std::string& faces) {
    return "ply\nformat " + format + " 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
           "element face " + faces + "\nproperty list uchar int vertex_indices\nend_header\n";
}

// A chain of `depth` nodes, each the only child of the one before.
std::string nested_nodes(int depth) {
    std::string nodes;
    // The last node has no children and ends the chain: depth 3 gives
    // {"children":[1]},{"children":[2]},{}. Children are named by index, so the JSON itself stays
    // four levels deep however long the chain is.
    for (int i = 0; i < depth; ++i)
        nodes += (i ? "," : "") + (i + 1 < depth ? "{\"children\":[" + std::to_string(i + 1) + "]}" : std::string("{}"));
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[" + nodes + "]}";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on after the inserted text, so a replacement that contains the searched text
    // is not replaced again without end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The JSON as the one chunk of a binary glTF.
std::string binary_gltf(std::string json) {
    while (json.size() % 4) json += ' ';
    // Lowest byte first, so 2 becomes 02 00 00 00. The braces build the string from four
    // characters and keep the zero bytes, where a C string would stop at the first.
    auto little = [](std::uint32_t value) {
        return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    };
    // The total length counts the 12-byte file header and the 8 bytes of chunk length and type,
    // hence 20 more than the padded JSON.
    return "glTF" + little(2) + little(std::uint32_t(20 + json.size())) + little(std::uint32_t(json.size())) + "JSON" +
           json;
}

struct count_case {
    const char* name;
    const char* file;
    // A std::string, since binary bodies hold zero bytes.
    std::string bytes;
    std::string message;  // after "PATH: "
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// object's raw bytes.
void PrintTo(const count_case& c, std::ostream* out) { *out << c.name; }

class declared_counts_refused : public ::testing::TestWithParam<count_case> {};

// Each refused before the model library allocates or recurses: at once, whatever the claim.
TEST_P(declared_counts_refused, before_the_model_library_reads_the_file) {
    // The expected messages quote the limit of 256 levels, which a value inherited from the shell
    // would change.
    unsetenv("GYROLUME_MODEL_DEPTH");
    scratch_folder folder;
    const std::string path = folder / GetParam().file;
    quicktime_testing::write_bytes(path, std::vector<std::uint8_t>(GetParam().bytes.begin(), GetParam().bytes.end()));
    const auto start = std::chrono::steady_clock::now();
    try {
        // Loading, not the bare check, shows that the refusal comes ahead of the model library; an
        // exception of another type fails the test too.
        load_model(path);
        FAIL() << "loaded";
    } catch (const model_error& error) {
        EXPECT_EQ(error.what(), path + ": " + GetParam().message);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The numbers follow from the check's arithmetic. A body of 49 bytes leaves room for 2 x 49 + 1024
// = 1122, so ten million faces fail there although they are within the triangle budget. An ASCII
// vertex of three properties takes at least 3 x 2 = 6 bytes. Of a chain of 20000 nodes the walk
// stops at the first one too deep, 257. In the cycle node 0 is a root, while 1 and 2 each have a
// parent and are never reached, so the lower one is named. The JSON may nest 256 + 4 = 260 levels.
const count_case count_cases[] = {
    {"ply_faces_beyond_the_budget", "claim.ply", ply_header("ascii", "4000000000") + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
     "the header claims 4000000000 faces: more than the limit of 20000000 triangles for one model "
     "(GYROLUME_MODEL_TRIANGLES raises it)"},
    {"binary_ply_faces_beyond_its_bytes", "claim.ply",
     ply_header("binary_little_endian", "10000000") + std::string(36 + 13, '\0'),
     "cannot read the model: the header claims 10000000 face elements of at least 1 byte each, and the file has "
     "49 bytes after its header"},
    {"ascii_ply_vertices_beyond_its_bytes", "claim.ply",
     "ply\nformat ascii 1.0\nelement vertex 1000000\nproperty float x\nproperty float y\nproperty float z\n"
     "end_header\n0 0 0\n",
     "cannot read the model: the header claims 1000000 vertex elements of at least 6 bytes each, and the file has 6 "
     "bytes after its header"},
    {"ply_header_of_an_unknown_type", "claim.ply",
     "ply\nformat ascii 1.0\nelement vertex 1\nproperty float128 x\nend_header\n0\n",
     "cannot read the model: line 4 of its PLY header is not one PLY has"},
    {"ply_header_without_its_end", "open.ply",
     "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nelement face 1\nproperty list uchar int v\n"
     "not_end_header\nend_heade\n",
     "cannot read the model: its PLY header has no end_header line in its first 65536 bytes"},
    {"ply_header_line_of_no_kind", "odd.ply",
     "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty list uchar int vertex_i x\nend_header\n",
     "cannot read the model: line 5 of its PLY header is not one PLY has"},
    {"gltf_nodes_nested_deeply", "deep.gltf", nested_nodes(20000),
     "cannot read the model: its nodes nest 257 levels, more than the limit of 256 levels for the nesting of one "
     "model's nodes (GYROLUME_MODEL_DEPTH raises it)"},
    {"binary_gltf_nodes_nested_deeply", "deep.glb", binary_gltf(nested_nodes(20000)),
     "cannot read the model: its nodes nest 257 levels, more than the limit of 256 levels for the nesting of one "
     "model's nodes (GYROLUME_MODEL_DEPTH raises it)"},
    // Keys written with escapes are the same keys to the model library.
    {"gltf_nodes_nested_deeply_under_keys_written_with_escapes", "escaped.gltf",
     replaced(replaced(nested_nodes(300), "\"children\"", "\"child\\u0072en\""), "\"nodes\"", "\"n\\u006fdes\""),
     "cannot read the model: its nodes nest 257 levels, more than the limit of 256 levels for the nesting of one "
     "model's nodes (GYROLUME_MODEL_DEPTH raises it)"},
    {"gltf_node_cycle", "cycle.gltf",
     "{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{},{\"children\":[2]},{\"children\":[1]}]}",
     "cannot read the model: node 1 is its own ancestor"},
    {"gltf_node_of_two_parents", "shared.gltf",
     "{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{\"children\":[2]},{\"children\":[2]},{}]}",
     "cannot read the model: node 2 is the child of more than one node"},
    {"gltf_json_nested_deeply", "bomb.gltf", "{\"asset\":{\"extras\":" + std::string(100000, '[') + "}}",
     "cannot read the model: its JSON nests more than 260 levels; more than the limit of 256 levels for the nesting "
     "of one model's nodes (GYROLUME_MODEL_DEPTH raises it)"},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(cases, declared_counts_refused, ::testing::ValuesIn(count_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(declared_counts, pass_what_the_file_holds) {
    unsetenv("GYROLUME_MODEL_DEPTH");
    scratch_folder folder;
    // Each file sits near a refusal. The cut-short body has 30 of its 49 bytes, which the spare
    // 1024 bytes of room allow for; the chains of 256 nodes are exactly at the limit; and the name
    // in tree.gltf holds brackets and a "children" key that must be read as plain string text, not
    // as an edge back to node 0.
    const std::pair<const char*, std::string> files[] = {
        {"one.ply", ply_header("ascii", "1") + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
        {"free_text.ply", "ply\nformat ascii 1.0\nCreated by a writer\nelement vertex 1\nproperty float x\nend_header\n0\n"},
        {"cut_short.ply", ply_header("binary_little_endian", "1") + std::string(30, '\0')},
        {"crlf.ply", "ply\r\nformat ascii 1.0\r\nelement vertex 1\r\nproperty float x\r\nend_header\r\n0\r\n"},
        {"one_binary.ply", ply_header("binary_little_endian", "1") + std::string(36 + 13, '\0')},
        {"nested.gltf", nested_nodes(256)},
        {"nested.glb", binary_gltf(nested_nodes(256))},
        {"tree.gltf", "{\"nodes\":[{\"children\":[1,2],\"name\":\"[{\\\"children\\\":[0]}]\"},{\"children\":[3]},{},{}],"
                      "\"scenes\":[{\"nodes\":[0]}]}"},
        {"model.obj", "v 0 0 0\n"},
    };
    for (const auto& [name, bytes] : files) {
        const std::string path = folder / name;
        quicktime_testing::write_bytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        // Only the check is called: passing it does not promise that the model library can load
        // the file.
        EXPECT_NO_THROW(check_declared_counts(path, bytes.size())) << name;
    }
}

// The part of each image's uri the model library keeps, JSON escapes undone, with its whole
// length; only images' uris, and none that is a data: URI or short enough.
TEST(declared_counts, answers_the_image_references_the_model_library_cuts_short) {
    scratch_folder folder;
    const std::string long_name(1500, 'a'), kept(1023, 'a');
    // "\u00e9" is two bytes in UTF-8, "\ud83d\ude00" four: the cut falls where the library's does.
    const std::string json =
        R"({"buffers":[{"uri":")" + long_name + R"("}],"images":[{"uri":")" + long_name + R"("},{"uri":"short.png"},)"
        R"({"uri":"data:image/png;base64,)" + long_name + R"("},{"name":")" + long_name + R"("},)"
        R"({"uri":")" + std::string(1021, 'b') + R"(\u00e9\ud83d\ude00\/"},{"uri":")" + std::string(1023, 'c') + R"("}]})";
    const std::string path = folder / "images.gltf";
    quicktime_testing::write_bytes(path, std::vector<std::uint8_t>(json.begin(), json.end()));
    // The second reference is 1021 + 2 + 4 + 1 = 1028 bytes long, the escaped slash counting as
    // one. Its first 1023 bytes end just after the two-byte character, so nothing of the four-byte
    // one is kept. The uri of exactly 1023 bytes fits whole and is not listed.
    const std::map<std::string, std::size_t> expected = {{kept, 1500}, {std::string(1021, 'b') + "\xc3\xa9", 1021 + 2 + 4 + 1}};
    EXPECT_EQ(check_declared_counts(path, json.size()).cut, expected);
    const std::string glb = binary_gltf(json);
    quicktime_testing::write_bytes(folder / "images.glb", std::vector<std::uint8_t>(glb.begin(), glb.end()));
    EXPECT_EQ(check_declared_counts(folder / "images.glb", glb.size()).cut, expected);
    // Other formats are not read for them.
    quicktime_testing::write_bytes(folder / "model.obj", {'v', ' ', '0', ' ', '0', ' ', '0', '\n'});
    // An empty cut would look the same for a glTF file with short references only; the read flag
    // tells the two apart.
    EXPECT_FALSE(check_declared_counts(folder / "model.obj", 8).read);
    EXPECT_TRUE(check_declared_counts(path, json.size()).read);
}

TEST(declared_counts, the_variable_raises_the_nesting_allowed) {
    scratch_folder folder;
    const std::string path = folder / "deep.gltf", json = nested_nodes(1000);
    quicktime_testing::write_bytes(path, std::vector<std::uint8_t>(json.begin(), json.end()));
    EXPECT_THROW(check_declared_counts(path, json.size()), model_error);
    // The same file is refused before this line and passes after it, so the limit has to be looked
    // up at each check, not kept from the first.
    setenv("GYROLUME_MODEL_DEPTH", "1000", 1);
    EXPECT_NO_THROW(check_declared_counts(path, json.size()));
    unsetenv("GYROLUME_MODEL_DEPTH");
}

}  // namespace
}  // namespace host
