/*
 * Tries the table reader and the layer check on a small table and a matching tree in a scratch
 * folder, then on the project's own sources. The failing cases start from that agreeing pair and
 * change a few files or cells, so the expected faults follow from those changes alone. Faults come
 * back sorted, which lets whole lists be compared, and an unexpected extra fault fails the test
 * too. The last test needs GYROLUME_SOURCE_DIR in its environment.
 */
#include "tests/structure/include_layers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace structure {
namespace {

namespace fs = std::filesystem;
using quicktime_testing::scratch_folder;
using strings = std::vector<std::string>;

// An existing file is overwritten, which is how tests alter the layered tree. The temporary stream
// closes at the end of its statement, so the text is written out before the check reads it.
void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A file that cannot be opened gives an empty text, and so a table without rows.
std::string text_of(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The rows get the indexes app/ 0, lib/ 1, lib/rooms/ 2 and base/ 3; the row of tests/ and tools/
// names two folders and gets none.
const char small_table[] =
    "Intro.\n\n"
    "| folder | what it is | depends on |\n"
    "|---|---|---|\n"
    "| `app/` | the program | `lib/`, `base/` |\n"
    "| `lib/` | the library, the app's error type `app/error.h` | `base/` |\n"
    "| `lib/rooms/` | a room of the library | nothing of ours |\n"
    "| `base/` | beneath all | nothing of ours |\n"
    "| `tests/`, `tools/` | tests and tools | what they test |\n"
    "\nAfter the table.\n";

TEST(architecture_table, is_read_row_by_row_with_folders_and_single_files) {
    const architecture_table table = read_architecture_table(small_table);
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[0].folder, "app/");
    EXPECT_EQ(table.rows[0].folders, (strings{"lib/", "base/"}));
    EXPECT_EQ(table.rows[1].folder, "lib/");
    // A file named in the description is no dependency; one in the last column would be.
    EXPECT_EQ(table.rows[1].folders, (strings{"base/"}));
    EXPECT_TRUE(table.rows[1].files.empty());
    EXPECT_TRUE(table.rows[3].folders.empty());
    EXPECT_EQ(table.unconstrained, (strings{"tests/", "tools/"}));
}

TEST(architecture_table, without_its_heading_has_no_rows) {
    EXPECT_TRUE(read_architecture_table("| folder | depends on |\n|---|---|\n| `a/` | `b/` |\n").rows.empty());
}

// The text with its first `from` replaced by `to`.
std::string changed(std::string text, const std::string& from, const std::string& to) {
    // A phrase that is not found fails the test, but the text still comes back unchanged, as
    // replace would throw at npos.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A tree that keeps the small table, each file including what its row allows.
void write_layered_tree(const fs::path& root) {
    write_text(root / "docs/architecture.md", small_table);
    // The include of lib/rooms/room.h is what makes app/'s entry `lib/` used; options.h does the
    // same for `base/`. Without either, the clean tree would report an unused entry.
    write_text(root / "app/main.cpp", "#include \"app/options.h\"\n#include \"lib/rooms/room.h\"\n#include <vector>\n");
    write_text(root / "app/options.h", "#pragma once\n#include \"base/types.h\"\n");
    write_text(root / "lib/library.cpp", "#include \"base/types.h\"\n#include \"third_party.h\"\n");
    // Neither tests/ nor lib/rooms/ is listed for lib/, so this file passes only by the wider rule
    // for tests.
    write_text(root / "lib/library_test.cpp", "#include <gtest/gtest.h>\n#include \"tests/helpers.h\"\n#include \"lib/rooms/room.h\"\n");
    write_text(root / "lib/rooms/room.h", "#pragma once\n");
    write_text(root / "base/types.h", "#pragma once\n");
    // This reaches up into app/ without a fault, since tests/ is unconstrained.
    write_text(root / "tests/helpers.h", "#include \"app/options.h\"\n");
    // No row names this folder, so walking into build/ would show up as a fault.
    write_text(root / "build/generated/app/stray.h", "#include \"app/main.cpp\"\n");
}

TEST(layer_faults, a_tree_that_keeps_its_table_has_none) {
    scratch_folder folder;
    write_layered_tree(folder.path());
    const fs::path root = folder.path();
    EXPECT_EQ(layer_faults(root, read_architecture_table(text_of(root / "docs/architecture.md"))), strings{});
}

TEST(layer_faults, name_each_include_and_row_that_breaks_the_table) {
    scratch_folder folder;
    const fs::path root = folder.path();
    write_layered_tree(root);
    // An edge upward, one that skips the table, a test reaching up, a folder with no row and a
    // test helper beside the code.
    write_text(root / "base/types.h", "#pragma once\n#include \"lib/rooms/room.h\"\n");
    // The include of base/types.h stays, so that `base/` remains used and only the upward include
    // is reported.
    write_text(root / "lib/library.cpp", "#include \"base/types.h\"\n#include \"app/options.h\"\n");
    // lib/library.h is never written: an include is judged by its folder, not by whether the file
    // exists.
    write_text(root / "lib/rooms/room_test.cpp", "#include \"lib/library.h\"\n");
    // One fault is expected for extra/, because the includes of a folder without a row are not
    // looked at.
    write_text(root / "extra/extra.cpp", "#include \"base/types.h\"\n");
    write_text(root / "lib/forge.h", "#pragma once\n#include <gtest/gtest.h>\n");
    // base/types.h now includes lib/rooms/, so that entry is permitted and used; its only fault is
    // its place, index 2 against base/'s 3. missing/ earns two faults, having no row and no file
    // that includes it.
    const std::string table =
        changed(changed(small_table, "beneath all | nothing of ours", "beneath all | `lib/rooms/`, `lib/gone.h`"),
                "`lib/`, `base/` |", "`lib/`, `base/`, `missing/` |");
    EXPECT_EQ(layer_faults(root, read_architecture_table(table)),
              (strings{
                  "app/ lists missing/, which has no row",
                  "app/ lists missing/, which none of its files includes",
                  "base/ lists lib/gone.h, which does not exist",
                  "base/ lists lib/gone.h, which none of its files includes",
                  "base/ lists lib/rooms/, which is not below its row",
                  "extra/: a folder of code without a row in the table",
                  "lib/forge.h: a test helper in a folder of code; test helpers go in tests/support/",
                  "lib/library.cpp includes app/options.h: the row of lib/ does not list app/",
                  "lib/rooms/room_test.cpp includes lib/library.h: the row of lib/rooms/ does not list lib/",
              }));
}

TEST(layer_faults, a_single_file_named_in_the_last_column_may_come_from_above) {
    scratch_folder folder;
    const fs::path root = folder.path();
    write_layered_tree(root);
    write_text(root / "app/error.h", "#pragma once\n");
    write_text(root / "lib/library.cpp", "#include \"base/types.h\"\n#include \"app/error.h\"\n");
    // The second change lists `base/` for lib/rooms/, whose room.h includes nothing. lib/ does use
    // base/, but use is counted per row, so the entry is still reported.
    const std::string table =
        changed(changed(small_table, "`app/error.h` | `base/` |", "`app/error.h` | `base/`, `app/error.h` |"),
                "room of the library | nothing of ours", "room of the library | `base/`");
    EXPECT_EQ(layer_faults(root, read_architecture_table(table)),
              (strings{"lib/rooms/ lists base/, which none of its files includes"}));
}

// The project's own tree and its architecture guide.
TEST(layer_faults, the_source_tree_keeps_the_architecture_table) {
    const char* source = std::getenv("GYROLUME_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "GYROLUME_SOURCE_DIR names the source tree";
    const architecture_table table = read_architecture_table(text_of(fs::path(source) / "docs/architecture.md"));
    // A guide that is missing or has another heading stops here with one message, instead of a
    // fault for every folder of code.
    ASSERT_GE(table.rows.size(), 8u) << "the architecture table of docs/architecture.md";
    for (const std::string& fault : layer_faults(source, table)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace structure
