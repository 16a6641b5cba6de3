#pragma once
// Holds the source tree to the architecture table of docs/architecture.md: the table names every
// folder of code and, in its last column, what each may include; a folder depends only on
// folders below its own row. The table may name a single file where a folder takes one header from a folder
// above it. Tests (x_test.cpp) may include tests/ and anything at or below their own row; test
// helpers (files that include GoogleTest) live in tests/ only.
#include <filesystem>
#include <string>
#include <vector>

namespace structure {

struct table_row {
    std::string folder;                     // "host/model/"
    std::vector<std::string> folders;       // the folders it may include, each with those inside it
    std::vector<std::string> files;         // single files it may include: "host/host_error.h"
};

struct architecture_table {
    std::vector<table_row> rows;            // in the table's order, top to bottom
    std::vector<std::string> unconstrained; // folders of a row naming several ("tests/", ...)
};

// The table under the heading row "| folder | what it is | depends on |" of the text (that of
// docs/architecture.md); empty rows when there is none.
architecture_table read_architecture_table(const std::string& text);

// What breaks the rules in the tree at root, one line each, in a stable order: folders of code
// without a row, rows without a folder, includes the table does not allow, dependencies listed
// on or above the folder's own row, dependencies listed that nothing includes, and test helpers
// outside tests/.
std::vector<std::string> layer_faults(const std::filesystem::path& root, const architecture_table& table);

}  // namespace structure
