/*
 * Turns the bytes of an atom container into a list of the atoms at one level. read_atom_container
 * steps over the container header and opens a lone root atom, read_container_atoms parses a level,
 * and find_container_atom searches the resulting list. Bodies are pointers into the caller's
 * buffer, not copies, so the buffer must outlive the list.
 */
#include "quicktime/atom_container.h"

#include <string>

namespace quicktime {

namespace {
constexpr std::size_t container_header_size = 12, atom_header_size = 20;
constexpr four_char_code root_type = codes::sean;
}  // namespace

result<std::vector<container_atom>> read_container_atoms(const std::uint8_t* data, std::size_t size,
                                                         std::uint64_t offset) {
    std::vector<container_atom> atoms;
    std::optional<error> failure;
    atom_reader in(data, size, offset, &failure);
    // A closing 32-bit zero is shorter than an atom header, so it ends the loop instead of being
    // read as an atom of size 0.
    while (in.remaining() >= atom_header_size) {
        const std::uint64_t at = in.offset();
        // Taken before the size field is read, because an atom's size counts its own header.
        const std::size_t left = in.remaining();
        const std::uint32_t atom_size = in.u32();
        container_atom a;
        a.type = in.u32();
        a.id = in.u32();
        in.skip(2);
        a.child_count = in.u16();
        in.skip(4);
        // The lower bound also keeps the subtraction below from wrapping around: 12 - 20 would
        // become a huge body size.
        if (atom_size < atom_header_size || atom_size > left)
            return invalid_data(at, "atom '" + code_text(a.type) + "' of " + std::to_string(atom_size) +
                                            " bytes in an atom container with " + std::to_string(left) + " left");
        a.size = atom_size - atom_header_size;
        a.offset = in.offset();
        // a.offset counts from the start of the file, so the base is taken off again: with offset
        // 100 the first body is at 120 in the file and at data + 20.
        a.body = data + (a.offset - offset);
        in.skip(a.size);
        atoms.push_back(a);
    }
    if (failure) return *failure;
    return atoms;
}

result<std::vector<container_atom>> read_atom_container(const std::uint8_t* data, std::size_t size,
                                                        std::uint64_t offset) {
    if (size < container_header_size)
        return invalid_data(offset, "an atom container of " + std::to_string(size) + " bytes, below " +
                                            std::to_string(container_header_size));
    auto top = read_container_atoms(data + container_header_size, size - container_header_size,
                                    offset + container_header_size);
    // A failure, or a top level that is not exactly one root atom, is handed back as it is.
    if (!top || top->size() != 1 || top->front().type != root_type) return top;
    return children_of(top->front());
}

const container_atom* find_container_atom(const std::vector<container_atom>& atoms, four_char_code type,
                                          std::uint32_t id) {
    // The result points into atoms and is valid only while that vector lives unchanged.
    for (const container_atom& a : atoms)
        if (a.type == type && (id == 0 || a.id == id)) return &a;
    return nullptr;
}

}  // namespace quicktime
