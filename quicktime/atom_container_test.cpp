/*
 * Builds atom containers byte by byte and checks how they are split into atoms, searched and
 * refused. Offsets are passed in as if the bytes lay inside a larger file, so the tests can tell
 * file positions from buffer positions. The refusal tests compare the message text, so rewording
 * an error in the parser means changing it here too.
 */
#include "quicktime/atom_container.h"

#include <gtest/gtest.h>

#include "tests/support/atom_forge.h"

namespace quicktime {
namespace {

using quicktime_forge::be16;
using quicktime_forge::be32;
using quicktime_forge::bytes;
using quicktime_forge::cat;
using quicktime_forge::text;
using quicktime_forge::zeros;

// size, type, ID, reserved, child count, reserved, body
bytes container_atom_of(const char* type, std::uint32_t id, std::uint16_t children, const bytes& body,
                        std::uint32_t size = 0) {
    // A size of 0 asks for the true one, 20 header bytes plus the body. Another value is written
    // as given, which lets a test claim a size that does not match the bytes.
    return cat({be32(size ? size : std::uint32_t(20 + body.size())), text(type), be32(id), be16(0), be16(children),
                be32(0), body});
}

TEST(atom_container, reads_the_atoms_inside_the_root_and_their_children) {
    // The two children of 'vrnp' share a type and differ in ID, so the lookups below can tell a
    // search by type from one by type and ID.
    const bytes inside = cat({container_atom_of("vrsc", 1, 0, be32(7)),
                              container_atom_of("vrnp", 1, 2, cat({container_atom_of("vrni", 5, 0, {}),
                                                                   container_atom_of("vrni", 9, 0, be16(3))}))});
    // The 12 zero bytes take the place of the container header, which is skipped without being
    // looked at.
    const bytes file = cat({zeros(12), container_atom_of("sean", 1, 2, inside)});
    auto atoms = read_atom_container(file.data(), file.size(), 100);
    ASSERT_TRUE(atoms.ok()) << describe(atoms.failure());
    ASSERT_EQ(atoms->size(), 2u);
    const container_atom* header = find_container_atom(*atoms, make_code("vrsc"));
    ASSERT_NE(header, nullptr);
    // 100 for the container's place in the file, 12 for its header, 20 for the header of 'sean'
    // and 20 for that of 'vrsc': the body starts at 152.
    EXPECT_EQ(header->offset, 100u + 12 + 20 + 20);
    std::optional<error> failure;
    EXPECT_EQ(header->reader(&failure).u32(), 7u);
    auto listed = children_of(*find_container_atom(*atoms, make_code("vrnp")));
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ(find_container_atom(*listed, make_code("vrni"), 9)->size, 2u);
    // Without an ID the first 'vrni' in file order wins, here the one with ID 5.
    EXPECT_EQ(find_container_atom(*listed, make_code("vrni"))->id, 5u);
    EXPECT_EQ(find_container_atom(*listed, make_code("vrni"), 4), nullptr);
}

TEST(atom_container, a_list_may_end_with_a_32_bit_zero) {
    const bytes list = cat({container_atom_of("name", 1, 0, text("ab")), be32(0)});
    auto atoms = read_container_atoms(list.data(), list.size(), 0);
    ASSERT_TRUE(atoms.ok());
    EXPECT_EQ(atoms->size(), 1u);
}

TEST(atom_container, refuses_an_atom_that_runs_past_its_parent_or_is_shorter_than_its_header) {
    // The atom really takes 20 + 4 = 24 bytes but claims 40.
    const bytes long_atom = container_atom_of("obji", 1, 0, zeros(4), 40);
    auto too_long = read_container_atoms(long_atom.data(), long_atom.size(), 50);
    ASSERT_FALSE(too_long.ok());
    EXPECT_EQ(describe(too_long.failure()), "movie: 50: atom 'obji' of 40 bytes in an atom container with 24 left");
    // The claimed 12 fits in the 24 bytes present, so only the check against the 20-byte header
    // can refuse it.
    const bytes short_atom = container_atom_of("obji", 1, 0, zeros(4), 12);
    auto too_short = read_container_atoms(short_atom.data(), short_atom.size(), 0);
    ASSERT_FALSE(too_short.ok());
    EXPECT_EQ(too_short.failure().reason, "atom 'obji' of 12 bytes in an atom container with 24 left");
    const bytes tiny = zeros(8);
    auto no_header = read_atom_container(tiny.data(), tiny.size(), 3);
    ASSERT_FALSE(no_header.ok());
    EXPECT_EQ(no_header.failure().reason, "an atom container of 8 bytes, below 12");
}

}  // namespace
}  // namespace quicktime
