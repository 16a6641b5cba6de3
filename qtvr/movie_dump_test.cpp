/*
 * Checks the movie dump on movies made in memory. One is forged as file bytes, read, rebuilt and
 * read again, and has to give the same dump both times. The others are default movies with a few
 * fields set, whose text and JSON forms are searched for exact fragments.
 */
#include "qtvr/movie_dump.h"

#include <gtest/gtest.h>

#include "quicktime/movie_file_reader.h"
#include "tests/support/atom_forge.h"

namespace qtvr {

namespace {

using namespace quicktime_forge;
using quicktime::build_movie_atom;
using base::describe;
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
    // Comparing the rebuilt bytes also covers content that the dump does not print.
    EXPECT_EQ(build_movie_atom(*second), rebuilt);
    EXPECT_EQ(dump_movie(*second, "x", dump_format::json), dump_movie(*first, "x", dump_format::json));
    EXPECT_EQ(second->other.size(), 1u);
}

TEST(movie_dump, gives_whole_numbers_exactly) {
    quicktime::movie movie;
    movie.time_scale = 1234567;
    // Ten digits are more than the six that fractions get, and the value is beyond the signed
    // 32-bit range.
    movie.duration = 4000000123ull;
    movie.current_time = 999999999;
    const std::string text = dump_movie(movie, "m.mov", dump_format::text);
    EXPECT_NE(text.find("time scale 1234567, duration 4000000123, current time 999999999,"), std::string::npos) << text;
    const std::string json = dump_movie(movie, "m.mov", dump_format::json);
    EXPECT_NE(json.find("\"time_scale\": 1234567, \"duration\": 4000000123, \"current_time\": 999999999,"),
              std::string::npos)
        << json;
}

// A file name of Latin-1 bytes and a terminal escape: JSON a program can parse, a line a
// terminal shows as text.
TEST(movie_dump, shows_names_from_outside_safely_for_terminals_and_programs) {
    quicktime::movie movie;
    const std::string name = "caf\xe9\x1b]0;owned\x07.mov";
    // rfind from position 0 returns 0 only when the dump begins with the fragment. The lone byte
    // 0xE9 is not valid UTF-8, so JSON shows U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(dump_movie(movie, name, dump_format::json).rfind("{\"movie\": {\"file\": \"caf\xef\xbf\xbd\\u001b]0;owned\\u0007.mov\"", 0),
              0u);
    EXPECT_EQ(dump_movie(movie, name, dump_format::text).rfind("movie: file caf\\xe9\\x1b]0;owned\\x07.mov,", 0), 0u);
}

}  // namespace

}  // namespace qtvr
