#include "qtvr/movie_dump.h"

#include <gtest/gtest.h>

#include "quicktime/atom_forge.h"
#include "quicktime/movie_file_reader.h"

namespace qtvr {

namespace {

using namespace quicktime_forge;
using quicktime::build_movie_atom;
using quicktime::describe;
using quicktime::read_movie_bytes;

TEST(movie_dump, is_the_same_for_a_movie_round_tripped_through_its_movie_atom) {
    forged_movie forged;
    forged.extra_movie = atom("meta", text("kept"));
    bytes file = forged.file();
    auto first = read_movie_bytes(file, "forged.mov");
    ASSERT_TRUE(first.ok());
    bytes rebuilt = build_movie_atom(*first);
    // Put the rebuilt movie atom where the old one was: the offsets still hold.
    bytes head(file.begin(), file.end() - std::ptrdiff_t(forged.movie_atom(0).size()));
    auto second = read_movie_bytes(cat({head, rebuilt}), "forged.mov");
    ASSERT_TRUE(second.ok()) << describe(second.failure());
    EXPECT_EQ(build_movie_atom(*second), rebuilt);
    EXPECT_EQ(dump_movie(*second, "x", dump_format::json), dump_movie(*first, "x", dump_format::json));
    EXPECT_EQ(second->other.size(), 1u);
}

}  // namespace

}  // namespace qtvr
