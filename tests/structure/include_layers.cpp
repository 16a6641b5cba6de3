/*
 * Turns the Markdown table into rows, then walks the source tree and holds the include lines found
 * there against them. A row's index serves as its layer: a larger index lies further down.
 * layer_faults goes through the files first, gathering forbidden includes and noting which listed
 * entries were relied on, and through the rows afterwards, because an entry is known to be unused
 * only after the last file. Includes are matched as text without a preprocessor, so one in an
 * inactive #if branch counts too.
 */
#include "tests/structure/include_layers.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/paths.h"
#include "quicktime/file.h"

namespace structure {

namespace fs = std::filesystem;

namespace {

// A text shorter than start simply compares unequal, because compare clips the count to the text's
// end. ends_with needs its length check, since its subtraction would wrap around.
bool starts_with(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The `quoted` words of a table cell, in order.
std::vector<std::string> quoted_words(const std::string& cell) {
    std::vector<std::string> words;
    // Each round leaves open just past a closing backtick, so that one is not taken for the next
    // opening. An unpaired backtick ends the search and keeps the words found so far.
    for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
        const std::size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        words.push_back(cell.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return words;
}

// The bar that starts a row yields an empty first cell, and the one that ends it adds none: "|
// `app/` | the program | `lib/` |" gives four cells, with the table's columns at indexes 1 to 3.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream row(line);
    std::string cell;
    while (std::getline(row, cell, '|')) out.push_back(cell);
    return out;
}

// The includes of a source file, as written between their quotes or angle brackets.
std::vector<std::string> includes_of(const fs::path& file) {
    std::vector<std::string> found;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line[hash] != '#') continue;
        const std::size_t word = line.find_first_not_of(" \t", hash + 1);
        if (word == std::string::npos || line.compare(word, 7, "include") != 0) continue;
        const std::size_t open = line.find_first_of("\"<", word + 7);
        if (open == std::string::npos) continue;
        const std::size_t close = line.find(line[open] == '<' ? '>' : '"', open + 1);
        if (close != std::string::npos) found.push_back(line.substr(open + 1, close - open - 1));
    }
    return found;
}

bool is_source(const fs::path& file) {
    const std::string name = file.filename().string();
    return ends_with(name, ".h") || ends_with(name, ".cpp") || ends_with(name, ".h.in");
}

// Every source file of the tree by its path inside it, without the build's output, the
// packages the browser tests install, and hidden folders.
std::vector<std::string> source_files(const fs::path& root) {
    std::vector<std::string> files;
    for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string name = entry->path().filename().string();
        if (entry->is_directory() && (name == "build" || name == "node_modules" || name[0] == '.')) {
            // Skipping the entry alone would still descend into the folder.
            entry.disable_recursion_pending();
            continue;
        }
        if (entry->is_regular_file() && is_source(entry->path()))
            files.push_back(entry->path().lexically_relative(root).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

architecture_table read_architecture_table(const std::string& text) {
    architecture_table table;
    std::stringstream lines(text);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (!inside) {
            inside = starts_with(line, "| folder | what it is | depends on |");
            continue;
        }
        // The first line without a leading bar ends the table, so later tables in the same text
        // are not read.
        if (!starts_with(line, "|")) break;
        if (starts_with(line, "|---")) continue;
        const std::vector<std::string> columns = cells(line);
        if (columns.size() < 4) continue;
        const std::vector<std::string> folders = quoted_words(columns[1]);
        // A row naming no folder also lands here, and adds nothing.
        if (folders.size() != 1) {
            table.unconstrained.insert(table.unconstrained.end(), folders.begin(), folders.end());
            continue;
        }
        table_row row{folders[0], {}, {}};
        // The closing slash alone decides the kind: `base/` is a folder, `app/error.h` a file.
        // Words outside backticks, such as "nothing of ours", list nothing.
        for (const std::string& word : quoted_words(columns[3])) (ends_with(word, "/") ? row.folders : row.files).push_back(word);
        table.rows.push_back(row);
    }
    return table;
}

std::vector<std::string> layer_faults(const fs::path& root, const architecture_table& table) {
    std::set<std::string> faults;
    std::map<std::string, std::size_t> row_of;
    // If two rows name the same folder, the later index wins.
    for (std::size_t i = 0; i < table.rows.size(); ++i) row_of[table.rows[i].folder] = i;
    auto unconstrained = [&](const std::string& folder) {
        return std::any_of(table.unconstrained.begin(), table.unconstrained.end(),
                           [&](const std::string& top) { return starts_with(folder, top); });
    };
    std::set<std::pair<std::size_t, std::string>> used;  // (row, what it lists) that some file includes

    for (const std::string& file : source_files(root)) {
        const std::string folder = base::folder_part(file);
        if (folder.empty() || unconstrained(folder)) continue;
        // The lookup is exact: a subfolder does not inherit its parent's row and needs one of its
        // own.
        const auto own = row_of.find(folder);
        if (own == row_of.end()) {
            faults.insert(folder + ": a folder of code without a row in the table");
            continue;
        }
        const table_row& row = table.rows[own->second];
        const bool test = ends_with(file, "_test.cpp");
        for (const std::string& included : includes_of(root / file)) {
            if (!test && (starts_with(included, "gtest/") || starts_with(included, "gmock/")))
                faults.insert(file + ": a test helper in a folder of code; test helpers go in tests/support/");
            // An include is the project's own only if its first path part is a folder under root.
            // "third_party.h" and <vector> have no slash, and <gtest/gtest.h> passes by unless the
            // tree has a gtest folder.
            const std::size_t slash = included.find('/');
            if (slash == std::string::npos || !fs::is_directory(root / included.substr(0, slash))) continue;
            const std::string target = base::folder_part(included);
            if (target == folder) continue;
            bool allowed = false;
            // Only the module's own files make a listed dependency true; its tests may go further.
            if (std::find(row.files.begin(), row.files.end(), included) != row.files.end()) {
                if (!test) used.insert({own->second, included});
                allowed = true;
            }
            // Listed folders match by prefix, so `lib/` also permits lib/rooms/room.h. The loop
            // runs on after a match, so that with both `lib/` and `lib/rooms/` listed, each counts
            // as used.
            for (const std::string& listed : row.folders) {
                if (!starts_with(target, listed)) continue;
                if (!test) used.insert({own->second, listed});
                allowed = true;
            }
            // Equal folders were passed over earlier, so a strictly larger index is enough here.
            // With lib/ at 1 and lib/rooms/ at 2, a test in lib/ may include lib/rooms/, but not
            // the other way round.
            if (!allowed && test) {
                const auto below = row_of.find(target);
                allowed = starts_with(target, "tests/") || (below != row_of.end() && below->second > own->second);
            }
            if (!allowed) faults.insert(file + " includes " + included + ": the row of " + folder + " does not list " + target);
        }
    }

    // This pass judges the table itself. Rows must point strictly downward, which also keeps the
    // listed folders free of cycles; a row listing itself fails as well, its index being equal.
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const table_row& row = table.rows[i];
        if (!fs::is_directory(root / row.folder)) faults.insert(row.folder + ": a row of the table without its folder");
        for (const std::string& listed : row.folders) {
            const auto found = row_of.find(listed);
            if (found == row_of.end()) faults.insert(row.folder + " lists " + listed + ", which has no row");
            else if (found->second <= i) faults.insert(row.folder + " lists " + listed + ", which is not below its row");
        }
        for (const std::string& listed : row.files)
            if (!fs::is_regular_file(root / listed)) faults.insert(row.folder + " lists " + listed + ", which does not exist");
        for (const std::string& listed : row.folders)
            if (!used.count({i, listed})) faults.insert(row.folder + " lists " + listed + ", which none of its files includes");
        for (const std::string& listed : row.files)
            if (!used.count({i, listed})) faults.insert(row.folder + " lists " + listed + ", which none of its files includes");
    }
    // The set has already sorted the lines and merged repeats, such as one file including the same
    // header twice.
    return {faults.begin(), faults.end()};
}

}  // namespace structure
