// Mutated PLY files read by the real model library through read_model: whatever assimp makes of
// a byte flipped, a file cut short or a count made huge (abort, crash, endless loop), each ends as
// a mesh or a model_error in this process, and no reader is left running.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <map>

#include "host/model/model_reading.h"
#include "tests/support/ply_forge.h"
#include "tests/support/test_files.h"
#include "tests/support/variable_set.h"

namespace host {
namespace {

using quicktime_testing::scratch_folder;

// A tetrahedron with normals and colours, as text.
std::string ascii_ply() {
    return "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
           "property float nx\nproperty float ny\nproperty float nz\nproperty uchar red\nproperty uchar green\n"
           "property uchar blue\nelement face 4\nproperty list uchar int vertex_indices\nend_header\n"
           "0 0 0 0 0 1 255 0 0\n1 0 0 0 1 0 0 255 0\n0 1 0 1 0 0 0 0 255\n0 0 1 1 1 1 9 9 9\n"
           "3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";
}


// A deterministic sequence, the same on every run.
std::uint32_t next(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

std::vector<std::pair<std::string, std::string>> mutations(const std::string& name, const std::string& original) {
    std::vector<std::pair<std::string, std::string>> made;
    std::uint32_t state = 2026;
    for (int i = 0; i < 120; ++i) {
        std::string bytes = original;
        const int flips = 1 + int(next(state) % 3);
        for (int f = 0; f < flips; ++f) bytes[next(state) % bytes.size()] = char(next(state));
        made.push_back({name + " flipped " + std::to_string(i), bytes});
    }
    for (std::size_t size = 0; size < original.size(); size += 1 + original.size() / 40)
        made.push_back({name + " cut at " + std::to_string(size), original.substr(0, size)});
    for (const char* element : {"element vertex 4", "element face 4"})
        for (const char* count : {"0", "3", "5", "1000000", "2147483647", "4294967295", "4294967296", "-1",
                                  "99999999999999999999"}) {
            std::string bytes = original;
            const std::string claimed = std::string(element).substr(0, std::string(element).size() - 1) + count;
            bytes.replace(bytes.find(element), std::string(element).size(), claimed);
            made.push_back({name + " claiming " + claimed, bytes});
        }
    for (const char* list : {"list uchar uint", "list int int", "list char int", "list uchar double", "list float int"}) {
        std::string bytes = original;
        bytes.replace(bytes.find("list uchar int"), 14, list);
        made.push_back({name + " with " + list, bytes});
    }
    return made;
}

bool no_child_left() {
    int status;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

TEST(mutated_models, each_ends_as_a_mesh_or_a_model_error) {
    scratch_folder folder;
    // A hang in the model library ends within seconds here.
    testing_support::variable_set seconds("GYROLUME_MODEL_SECONDS", "5");
    std::map<std::string, int> outcomes;
    for (const auto& [original_name, original] : {std::pair{"ascii", ascii_ply()}, std::pair{"binary", model_forge::binary_ply()}}) {
        for (const auto& [name, bytes] : mutations(original_name, original)) {
            const std::string model = folder / "model.ply";
            std::ofstream(model, std::ios::binary | std::ios::trunc) << bytes;
            try {
                const auto mesh = read_model(model);
                EXPECT_TRUE(mesh && !mesh->triangles.empty()) << name;
                ++outcomes["read"];
            } catch (const model_error& error) {
                const std::string said = error.what();
                EXPECT_EQ(said.rfind(model + ": ", 0), 0u) << name << ": " << said;
                const bool crashed = said.find("crashed") != std::string::npos;
                const bool took = said.find("GYROLUME_MODEL_SECONDS") != std::string::npos;
                ++outcomes[crashed ? "crashed" : took ? "over time" : "refused"];
                if (crashed || took) std::printf("%s: %s\n", name.c_str(), said.c_str());
            }
            EXPECT_TRUE(no_child_left()) << name;
        }
    }
    for (const auto& [outcome, count] : outcomes) std::printf("%s: %d\n", outcome.c_str(), count);
    EXPECT_GT(outcomes["read"], 0);
    EXPECT_GT(outcomes["refused"], 0);
}

// Files the sweep above found that Debian's assimp 5.2 dies on, kept as the bytes that make them.
struct model_library_fault {
    const char* name;
    std::string bytes;
    std::string cause;  // how the message after the file's name begins
};

void PrintTo(const model_library_fault& c, std::ostream* out) { *out << c.name; }

std::string claiming(std::string bytes, const std::string& element, const std::string& claimed) {
    return bytes.replace(bytes.find(element), element.size(), claimed);
}

class model_library_dies : public ::testing::TestWithParam<model_library_fault> {};

TEST_P(model_library_dies, and_the_read_ends_as_a_model_error_naming_the_signal) {
    scratch_folder folder;
    const std::string model = folder / "model.ply";
    std::ofstream(model, std::ios::binary) << GetParam().bytes;
    testing_support::variable_set sanitizer("ASAN_OPTIONS", testing_support::crashes_by_signal());
    std::string said;
    try {
        read_model(model);
    } catch (const model_error& error) {
        said = error.what();
    }
    EXPECT_EQ(said.substr(0, model.size() + GetParam().cause.size() + 2), model + ": " + GetParam().cause) << said;
    EXPECT_TRUE(no_child_left());
}

INSTANTIATE_TEST_SUITE_P(
        cases, model_library_dies,
        ::testing::Values(
                // assimp's post-processing reads faces that the cut file never gave.
                model_library_fault{"binary_cut_within_its_faces", model_forge::ply_that_crashes_assimp(),
                                    "the model library crashed reading the file (SIGSEGV"},
                // Its triangulation asserts that every face it counted was made.
                model_library_fault{"binary_claiming_fewer_vertices",
                                    claiming(model_forge::binary_ply(), "element vertex 4", "element vertex 3"),
                                    "the model library crashed reading the file (SIGABRT: ai_assert failure in "}),
        [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host
