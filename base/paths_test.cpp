/*
 * Checks both folder functions against one table of paths, each row holding an input and the two
 * results expected of it.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace base {
namespace {

struct path_case {
    const char* name;
    std::string path, folder_part, folder_of;
};

void PrintTo(const path_case& c, std::ostream* out) { *out << c.name; }

// The rows use forward slashes, which count as separators on Windows too, so one set of
// expectations serves both branches of is_path_separator.
const path_case path_cases[] = {
    {"file_in_a_folder", "models/duck.dae", "models/", "models"},
    {"bare_name", "duck.dae", "", "."},
    {"file_in_the_root", "/duck.dae", "/", "/"},
    {"deep_absolute_path", "/home/user/models/duck.dae", "/home/user/models/", "/home/user/models"},
    {"name_ending_in_a_separator", "movies/", "movies/", "movies"},
    {"doubled_separator", "models//duck.dae", "models//", "models/"},
    {"empty_path", "", "", "."},
};

class native_path : public ::testing::TestWithParam<path_case> {};

TEST_P(native_path, splits_into_its_folder) {
    EXPECT_EQ(folder_part(GetParam().path), GetParam().folder_part);
    EXPECT_EQ(folder_of(GetParam().path), GetParam().folder_of);
}

// The generator names each test after its row instead of its index, so row names must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(paths, native_path, ::testing::ValuesIn(path_cases),
                         [](const ::testing::TestParamInfo<path_case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace base
