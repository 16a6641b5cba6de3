// Files that are not regular files are refused at once, named for what they are, and never
// waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "quicktime/file.h"
#include "tests/support/test_files.h"

namespace {

using quicktime_testing::scratch_folder;

// One kind of special file: make puts it in place and answers its path, and reason is the text
// expected after that path.
struct special_file_case {
    const char* name;
    std::string (*make)(const scratch_folder&);
    const char* reason;
};
void PrintTo(const special_file_case& c, std::ostream* out) { *out << c.name; }

std::string make_fifo(const scratch_folder& folder) {
    std::string path = folder / "movie.mov";
    // Nothing opens the other end, so an open that blocked would hang the test instead of failing
    // it.
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}
// The device exists already, so the scratch folder goes unused.
std::string zero_device(const scratch_folder&) { return "/dev/zero"; }
std::string make_folder(const scratch_folder& folder) {
    std::filesystem::create_directory(folder / "movie.mov");
    return folder / "movie.mov";
}

const special_file_case special_files[] = {
    {"fifo", make_fifo, "is a FIFO (named pipe), not a regular file"},
    {"character_device", zero_device, "is a character device, not a regular file"},
    {"folder", make_folder, "is a folder, not a regular file"},
};

class special_input : public ::testing::TestWithParam<special_file_case> {};

TEST_P(special_input, is_refused_for_reading_without_waiting) {
    scratch_folder folder;
    std::string path = GetParam().make(folder);
    auto opened = quicktime::file::open_for_reading(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(base::describe(opened.failure()), path + ": " + GetParam().reason);
    // not_regular_file gives only the first half, such as "is a folder"; adding the ending checks
    // that both functions use the same words.
    EXPECT_EQ(quicktime::not_regular_file(path) + ", not a regular file", GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(kinds, special_input, ::testing::ValuesIn(special_files),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(file_create, refuses_a_fifo_without_waiting_for_a_reader) {
    scratch_folder folder;
    std::string path = make_fifo(folder);
    // Not exclusive, since an exclusive create would fail merely because the path exists and never
    // get as far as opening the FIFO.
    auto created = quicktime::file::create(path, false);
    ASSERT_FALSE(created.ok());
    // No reader: the system refuses a non-blocking open for writing outright.
    EXPECT_EQ(created.failure().reason, "cannot create: No such device or address");
}

}  // namespace
