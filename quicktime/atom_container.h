#pragma once
// QuickTime atom containers, the format of QuickTime VR's world, node and object samples among
// others: a 12-byte header, then atoms of 20-byte headers (size, type, ID, reserved, child count,
// reserved), each holding either data or more atoms. Each atom's size is checked against what its
// parent has left; a caller descends only into the atoms it knows, one level at a time.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quicktime/atom_reader.h"
#include "quicktime/base_names.h"
#include "quicktime/four_char_code.h"

namespace quicktime {

struct container_atom {
    four_char_code type = 0;
    std::uint32_t id = 0;
    std::uint16_t child_count = 0;
    const std::uint8_t* body = nullptr;
    std::size_t size = 0;      // of the body
    std::uint64_t offset = 0;  // of the body in the file

    // A reader capped at the body.
    atom_reader reader(std::optional<error>* first_failure) const { return {body, size, offset, first_failure}; }
};

// The atoms that fill `size` bytes at `data` (at `offset` in the file); a list may end with a
// 32-bit zero.
result<std::vector<container_atom>> read_container_atoms(const std::uint8_t* data, std::size_t size,
                                                         std::uint64_t offset);

// The atoms of a whole container: its header skipped, the root atom 'sean' opened.
result<std::vector<container_atom>> read_atom_container(const std::uint8_t* data, std::size_t size,
                                                        std::uint64_t offset);

// The atoms inside `parent`.
inline result<std::vector<container_atom>> children_of(const container_atom& parent) {
    return read_container_atoms(parent.body, parent.size, parent.offset);
}

// The first atom of `type` (and `id`, unless 0), or null.
const container_atom* find_container_atom(const std::vector<container_atom>& atoms, four_char_code type,
                                          std::uint32_t id = 0);

}  // namespace quicktime
