/*
 * Runs read_atom_header over a table of single headers and checks either the decoded fields or the
 * exact refusal. A case gives the header bytes separately from the number of bytes said to be
 * left, so large atoms need no real payload. The cases cover 32-bit and 64-bit sizes, size 0 in
 * both scopes, and headers or atoms that do not fit.
 */
#include "quicktime/atom_reader.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/atom_forge.h"

namespace {

using namespace quicktime_forge;
using quicktime::atom_scope;

// One header at offset 100, with `left` bytes from there to the end of its parent or file.
struct header_case {
    // Also used as the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bytes header;
    std::uint64_t left;
    atom_scope scope;
    std::uint64_t size;        // when read
    std::uint32_t header_size;  // when read
    const char* failure;       // otherwise
};

void PrintTo(const header_case& c, std::ostream* out) { *out << c.name; }

class atom_header : public ::testing::TestWithParam<header_case> {};

TEST_P(atom_header, is_read_or_refused_with_its_reason) {
    const header_case& c = GetParam();
    bytes padded = c.header;
    // read_atom_header may look at up to 16 bytes, and short headers are filled up with zeros to
    // allow that. It still judges the room by c.left, not by this padding.
    padded.resize(16);
    auto read = quicktime::read_atom_header(padded.data(), c.left, 100, c.scope);
    // Looks at the first character: a case with a failure text expects a refusal, and its size and
    // header_size go unused.
    if (*c.failure) {
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.failure().reason, c.failure);
        // A refusal is placed at the start of the atom, not at the field that was wrong.
        EXPECT_EQ(read.failure().offset, 100u);
    } else {
        ASSERT_TRUE(read.ok()) << read.failure().reason;
        EXPECT_EQ(read->type, quicktime::make_code("free"));
        EXPECT_EQ(read->offset, 100u);
        EXPECT_EQ(read->size, c.size);
        EXPECT_EQ(read->header_size, c.header_size);
    }
}

// In "wide" the 32-bit size is 1, so the real size, 24, comes from the next 8 bytes and the header
// grows to 16. Size 0 with 40 bytes left becomes 40 at the top level but is refused inside a
// parent.
INSTANTIATE_TEST_SUITE_P(
    cases, atom_header,
    ::testing::Values(
        header_case{"plain", cat({be32(12), text("free")}), 20, atom_scope::inside_parent, 12, 8, ""},
        header_case{"wide", cat({be32(1), text("free"), be64(24)}), 24, atom_scope::inside_parent, 24, 16, ""},
        header_case{"to_the_end_of_the_file", cat({be32(0), text("free")}), 40, atom_scope::top_level, 40, 8, ""},
        header_case{"to_the_end_inside_a_parent", cat({be32(0), text("free")}), 40, atom_scope::inside_parent, 0, 0,
                    "atom 'free' has size 0, below 8"},
        header_case{"wide_header_cut_short", cat({be32(1), text("free")}), 12, atom_scope::top_level, 0, 0,
                    "64-bit atom header needs 16 bytes, 12 left"},
        header_case{"beyond_the_file", cat({be32(64), text("free")}), 40, atom_scope::top_level, 0, 0,
                    "atom 'free' of 64 bytes is larger than the 40 bytes left in the file"},
        header_case{"header_cut_short", bytes{0, 0, 0}, 3, atom_scope::inside_parent, 0, 0,
                    "atom header needs 8 bytes, 3 left"}),
    [](const ::testing::TestParamInfo<header_case>& info) { return std::string(info.param.name); });

}  // namespace
