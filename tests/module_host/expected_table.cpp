/*
 * Expands the compact text list into one expected_entry for each table position, following five
 * entries written out directly, so a vector index equals a table position.
 */
#include "tests/module_host/expected_table.h"

#include <sstream>

namespace {

// The 200 operations as the host's documentation lists them: code and argument words, "xN"
// for N equal entries in a row, "*" for the entry that P calls.
constexpr const char* operations =
    "Z1, Z2 x2, Z3, N3 x14, Z2, N3, N4, Z3, E6, E7, E5, E3 x2, RUN3, E3, E6 x2, V0, E4, E5 x2, E3, "
    "T1, F0 x2, Z2 x8, N1, F1 x4, T3, T4 x2, T3, F2, T2, E5*, E5 x2, E3, F1, O1, N4, F1, N2 x3, F1, "
    "N3, E3 x2, N5, E3 x3, Z2, N1, E4 x2, E3, Z0, N2, E3 x2, E4, E3 x2, Z2, N3 x2, N1, N2, F4, "
    "N2 x2, A3, E5, Z2, E4, UUID2, U3, E3 x2, N3 x2, E3, P6, E2, N2, F2 x2, B3, Z2, E4, E3, E2, F1, "
    "N1, X0 x80";

}  // namespace

std::vector<expected_entry> expected_table() {
    std::vector<expected_entry> table = {
        {"QueryInterface", 2, true}, {"AddRef", 0, true}, {"Release", 0, true},
        {"destroy", 1, false},       {"T", 0, false},
    };
    std::istringstream list(operations);
    std::string item;
    while (std::getline(list, item, ',')) {
        std::istringstream parts(item);
        std::string code_and_words, repeat;
        // Extraction skips the blank after the comma and leaves repeat empty when no count
        // follows.
        parts >> code_and_words >> repeat;
        // The star only marks the entry for readers: "E5*" gives the same entry as "E5".
        if (!code_and_words.empty() && code_and_words.back() == '*') code_and_words.pop_back();
        const std::size_t digits = code_and_words.find_first_of("0123456789");
        // The split falls at the first digit, so "UUID2" becomes code "UUID" with 2 words.
        const expected_entry entry{code_and_words.substr(0, digits), std::stoi(code_and_words.substr(digits)), false};
        // Skips the "x": "N3 x14" adds fourteen entries.
        const int count = repeat.empty() ? 1 : std::stoi(repeat.substr(1));
        table.insert(table.end(), count, entry);
    }
    return table;
}
