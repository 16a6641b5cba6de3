/*
 * Checks both steps by which a texture reference becomes bytes. The parameterised cases and the
 * data: URI tests need only resolve_texture_reference, which reads no file, so their folders need
 * not exist. The last test calls read_texture_source on real files, a FIFO and a device, which it
 * makes in the temporary folder or expects of a Unix system. Refusals are compared by their full
 * message, so rewording one means changing it here too.
 */
#include "host/model/texture_reference.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace host {
namespace {

struct reference_case {
    std::string name, reference, file;  // the file it leads to
};
// GoogleTest finds this by its name and prints the case's name in reports instead of the raw bytes
// of the struct.
void PrintTo(const reference_case& c, std::ostream* out) { *out << c.name; }
class texture_reference : public ::testing::TestWithParam<reference_case> {};

// Empty bytes matter as much as the path: a source holds a file or bytes, not both.
TEST_P(texture_reference, leads_to_the_file) {
    texture_source source = resolve_texture_reference("/models/truck", GetParam().reference);
    EXPECT_EQ(source.file, GetParam().file);
    EXPECT_TRUE(source.bytes.empty());
}

// The last argument names each case in the test's title, so the names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    files, texture_reference,
    ::testing::Values(reference_case{"beside_the_model", "paint.png", "/models/truck/paint.png"},
                      reference_case{"in_a_folder", "textures/paint.png", "/models/truck/textures/paint.png"},
                      reference_case{"with_backslashes", "textures\\paint.png", "/models/truck/textures/paint.png"},
                      reference_case{"absolute", "/srv/paint.png", "/srv/paint.png"},
                      reference_case{"on_a_drive", "C:\\maps\\paint.png", "C:/maps/paint.png"}),
    [](const auto& info) { return info.param.name; });

// The message of a refusal by the resolving step alone; nothing is read, so a path to a missing
// file gives "no failure".
std::string failure_of(const std::string& reference) {
    try {
        resolve_texture_reference("/models", reference);
    } catch (const texture_error& failure) {
        return failure.what();
    }
    return "no failure";
}

TEST(texture_reference, data_uris_hold_their_bytes) {
    // "AAEC" is the bytes 0, 1, 2, and "/w" with its padding the single byte 255.
    EXPECT_EQ(resolve_texture_reference("/m", "data:image/png;base64,AAEC/w==").bytes,
              (std::vector<std::uint8_t>{0, 1, 2, 255}));
    EXPECT_EQ(resolve_texture_reference("/m", "data:image/png;base64,AAEC/w").bytes,
              (std::vector<std::uint8_t>{0, 1, 2, 255}));  // padding left out
    // Without ";base64" the text is taken byte by byte, and %20 becomes a space.
    EXPECT_EQ(resolve_texture_reference("/m", "data:,a%20b").bytes, (std::vector<std::uint8_t>{'a', ' ', 'b'}));
    EXPECT_EQ(failure_of("data:image/png;base64,AA*C"), "the data: URI is not valid base64");
    // One character is only six bits, less than a byte.
    EXPECT_EQ(failure_of("data:image/png;base64,A"), "the data: URI is not valid base64");
    EXPECT_EQ(failure_of("data:image/png"), "the data: URI has no data");
}

TEST(texture_reference, only_local_files_and_data_uris_are_followed) {
    // A file: URI is refused as well, although it names a local file: only plain paths lead to
    // files.
    for (std::string remote : {"http://example.com/a.png", "https://example.com/a.png", "file:///etc/passwd", "ftp://x/y"})
        EXPECT_EQ(failure_of(remote), "only local files and data: URIs are followed") << remote;
    EXPECT_EQ(failure_of(""), "the reference is empty");
}

// Builds the source by hand, past the resolving step, so that the message comes from opening or
// checking the file.
std::string read_failure(const std::string& path) {
    try {
        read_texture_source({path, {}});
    } catch (const texture_error& failure) {
        return failure.what();
    }
    return "no failure";
}

TEST(texture_reference, reads_regular_files_only) {
    // The process number keeps test runs going on at the same time from sharing files.
    std::string base = ::testing::TempDir() + "texture_reference_" + std::to_string(getpid());
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before it is read below.
    std::ofstream(base + ".bin", std::ios::binary) << "abc";
    EXPECT_EQ(read_texture_source({base + ".bin", {}}), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    // A FIFO would block a reader until someone writes: refused at once.
    ASSERT_EQ(mkfifo((base + ".fifo").c_str(), 0600), 0);
    EXPECT_EQ(read_failure(base + ".fifo"), "not a regular file");
    EXPECT_EQ(read_failure("/dev/zero"), "not a regular file");
    // The system's own text for the error, passed on without the path.
    EXPECT_EQ(read_failure(base + ".none"), "No such file or directory");
    // mkfifo fails on a name that exists, so what is left behind could break a later run that gets
    // the same process number.
    unlink((base + ".bin").c_str());
    unlink((base + ".fifo").c_str());
}

}  // namespace
}  // namespace host
