#pragma once
// What a host expects at each position of the component's table, written down independently
// of the module's declarations: unknown_interface's five entries, then the 200 operations.
#include <string>
#include <vector>

struct expected_entry {
    std::string code;  // "QueryInterface", "AddRef", "Release", "destroy", "T" ... "X", "RUN", "UUID"
    int words;         // argument words the entry removes, the object itself not counted
    bool com;          // IUnknown's: the object is the first stacked word, not in ecx
};

std::vector<expected_entry> expected_table();

// The table position of the entry that P calls.
constexpr int part_entry_position = 5 + 58;
