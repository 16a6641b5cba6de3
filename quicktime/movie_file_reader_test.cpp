/*
 * Checks the movie reader on files forged in memory. A forged_movie starts out valid; a test
 * changes some of its fields, turns it into bytes with file() and passes them to read_movie_bytes.
 * Failures are compared as whole messages, including the file offset, so a change in the forged
 * layout or in the wording shows up here. One test goes through read_movie_file instead, for a
 * path that does not exist.
 */
#include "quicktime/movie_file_reader.h"

#include <gtest/gtest.h>

#include "quicktime/sample_table.h"
#include "tests/support/atom_forge.h"

namespace {

using namespace quicktime_forge;
using quicktime::build_movie_atom;
using base::describe;
using base::error;
using quicktime::make_code;
using quicktime::movie;
using quicktime::read_movie_bytes;
using quicktime::read_movie_file;
using quicktime::track;
namespace codes = quicktime::codes;

// Returns the word "opened" on success, so a file that should have been refused shows up as a
// readable mismatch instead of a crash on a missing failure.
std::string failure_of(const bytes& file) {
    auto m = read_movie_bytes(file, "forged.mov");
    return m.ok() ? std::string("opened") : describe(m.failure());
}

// at() throws when there is no track, which fails the test instead of reading past the vector.
std::vector<std::uint64_t> chunk_offsets(const movie& m) { return m.tracks.at(0).content.samples.chunk_offsets; }

TEST(movie_file_reader, reads_a_movie_whose_movie_atom_is_last) {
    forged_movie forged;
    auto m = read_movie_bytes(forged.file(), "forged.mov");
    ASSERT_TRUE(m.ok()) << describe(m.failure());
    EXPECT_EQ(m->time_scale, 600u);
    EXPECT_EQ(m->duration, 180u);
    ASSERT_EQ(m->tracks.size(), 1u);
    const track& t = m->tracks[0];
    EXPECT_EQ(t.width, 320 << 16);
    EXPECT_EQ(t.content.handler_type, codes::vide);
    EXPECT_EQ(t.content.samples.sample_count, 3u);
    EXPECT_EQ(t.content.samples.sizes, (std::vector<std::uint32_t>{10, 20, 30}));
    // The sample data start at 28, after 20 bytes of ftyp and the 8-byte mdat header. The first
    // chunk holds the samples of 10 and 20 bytes, so the second starts at 28 + 30 = 58.
    EXPECT_EQ(chunk_offsets(*m), (std::vector<std::uint64_t>{28, 58}));
    ASSERT_EQ(t.edits.size(), 1u);
    EXPECT_EQ(t.edits[0].track_duration, 180u);
    ASSERT_EQ(m->items.size(), 1u);
    EXPECT_EQ(m->items[0].type, codes::NAVG);
    // 86 bytes is a video sample description without extensions: 16 bytes common to all
    // descriptions and 70 for video.
    EXPECT_EQ(t.content.samples.descriptions.at(0).size(), 86u);
}

TEST(movie_file_reader, reads_the_movie_atom_first_and_64_bit_sizes_and_offsets) {
    forged_movie forged;
    forged.movie_first = true;
    forged.wide_media_data = true;
    forged.wide_offsets = true;
    auto m = read_movie_bytes(forged.file(), "forged.mov");
    ASSERT_TRUE(m.ok()) << describe(m.failure());
    // With the movie atom first, the sample data end the file, so their start is counted back from
    // its end. This holds whatever the size of the movie atom and of the longer mdat header.
    std::uint64_t data_start = forged.file().size() - forged.sample_data.size();
    EXPECT_EQ(chunk_offsets(*m), (std::vector<std::uint64_t>{data_start, data_start + 30}));
    EXPECT_TRUE(m->tracks[0].content.samples.wide_offsets);
}

TEST(movie_file_reader, passes_over_free_skip_and_wide_atoms_and_keeps_unknown_ones) {
    forged_movie forged;
    forged.extra_top_level = cat({atom("free", zeros(5)), atom("skip", {}), atom("wide", {})});
    forged.extra_movie = cat({atom("free", zeros(3)), atom("meta", text("kept"))});
    auto m = read_movie_bytes(forged.file(), "forged.mov");
    ASSERT_TRUE(m.ok()) << describe(m.failure());
    // The free atom inside the movie atom is kept as well, so the unknown atom comes second. The
    // three at the top level leave nothing here.
    ASSERT_EQ(m->other.size(), 2u);
    EXPECT_EQ(m->other[1].type, make_code("meta"));
    EXPECT_EQ(m->other[1].payload, text("kept"));
}

TEST(movie_file_reader, reads_constant_sample_sizes_and_a_user_data_terminator) {
    forged_movie forged;
    // Three samples of 20 bytes make 60. The first chunk holds two of them, which puts the second
    // chunk at 40.
    forged.sample_data = bytes(60, 7);
    // A size other than 0 applies to every sample, so no list of sizes follows the count of 3.
    forged.stsz = full_atom("stsz", 0, cat({be32(20), be32(3)}));
    forged.chunks = {0, 40};
    // The 32-bit zero after the last item ends the list and must not be read as an item, hence the
    // single item expected below.
    forged.user_data = atom("udta", cat({atom("ctyp", text("stna")), be32(0)}));
    auto m = read_movie_bytes(forged.file(), "forged.mov");
    ASSERT_TRUE(m.ok()) << describe(m.failure());
    EXPECT_EQ(m->tracks[0].content.samples.constant_size, 20u);
    ASSERT_EQ(m->items.size(), 1u);
    EXPECT_EQ(m->items[0].payload, text("stna"));
}

// One way to damage a valid forged file, with the full message expected for it. spoil is a plain
// function pointer, so the lambdas given for it cannot capture anything.
struct bad_case {
    const char* name;
    void (*spoil)(forged_movie&);
    const char* message;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const bad_case& c, std::ostream* out) { *out << c.name; }

class bad_movie : public ::testing::TestWithParam<bad_case> {};

// Each case starts from a fresh forged_movie, so one case's damage cannot reach another. The chunk
// positions given in a case count from the start of the sample data: 3000 becomes 3028 in the
// message, as the data start at 28.
TEST_P(bad_movie, is_refused_with_its_reason) {
    forged_movie forged;
    GetParam().spoil(forged);
    EXPECT_EQ(failure_of(forged.file()), GetParam().message);
}

// The forged file: ftyp 0..20, mdat 20..88, moov from 88: mvhd at 96, trak at 204, the movie's
// last child at 775.
INSTANTIATE_TEST_SUITE_P(
    cases, bad_movie,
    ::testing::Values(
        bad_case{"atom_below_8", [](forged_movie& f) { f.extra_movie = atom_with_size("free", 4, {}); },
                 "forged.mov: 775: atom 'free' has size 4, below 8"},
        bad_case{"child_larger_than_parent",
                 [](forged_movie& f) { f.extra_movie = atom_with_size("free", 100, zeros(4)); },
                 "forged.mov: 775: atom 'free' of 100 bytes is larger than the 12 bytes left in its parent"},
        bad_case{"64_bit_size_below_16",
                 [](forged_movie& f) { f.extra_movie = cat({be32(1), text("free"), be64(12)}); },
                 "forged.mov: 775: atom 'free' has 64-bit size 12, below 16"},
        bad_case{"truncated_header", [](forged_movie& f) { f.extra_movie = zeros(5); },
                 "forged.mov: 775: atom header needs 8 bytes, 5 left"},
        bad_case{"huge_sample_count",
                 [](forged_movie& f) { f.stsz = full_atom("stsz", 0, cat({be32(0), be32(1000000000), be32(10)})); },
                 "forged.mov: 675: sample size table claims 1000000000 entries, room for 1"},
        bad_case{"huge_chunk_count",
                 [](forged_movie& f) { f.chunk_table_override = full_atom("stco", 0, cat({be32(0x40000000), be32(28)})); },
                 "forged.mov: 703: chunk offset table claims 1073741824 entries, room for 1"},
        bad_case{"huge_description_count",
                 [](forged_movie& f) { f.stsd = full_atom("stsd", 0, cat({be32(70000), be32(16), text("jpeg"), zeros(8)})); },
                 "forged.mov: 505: sample description table claims 70000 entries, room for 1"},
        bad_case{"description_larger_than_its_table",
                 [](forged_movie& f) { f.stsd = full_atom("stsd", 0, cat({be32(1), be32(99), text("jpeg"), zeros(8)})); },
                 "forged.mov: 505: sample description 1 has size 99 with 16 bytes left"},
        bad_case{"description_names_missing_reference",
                 [](forged_movie& f) { f.stsd = full_atom("stsd", 0, cat({be32(1), be32(16), text("jpeg"), zeros(6), be16(2)})); },
                 "forged.mov: 204: track 1: sample description 1 names data reference 2 of 1"},
        bad_case{"chunk_names_missing_description",
                 [](forged_movie& f) { f.stsc = full_atom("stsc", 0, cat({be32(1), be32(1), be32(1), be32(2)})); },
                 "forged.mov: 204: track 1: sample-to-chunk entry 1 names sample description 2 of 1"},
        bad_case{"chunks_hold_too_many_samples",
                 [](forged_movie& f) { f.stsc = full_atom("stsc", 0, cat({be32(1), be32(1), be32(2), be32(1)})); },
                 "forged.mov: 204: track 1: chunks hold more samples than the 3 there are"},
        bad_case{"times_cover_other_count",
                 [](forged_movie& f) { f.stts = full_atom("stts", 0, cat({be32(1), be32(4), be32(60)})); },
                 "forged.mov: 204: track 1: time-to-sample table covers 4 samples of 3"},
        bad_case{"chunk_beyond_the_file", [](forged_movie& f) { f.chunks = {0, 3000}; },
                 "forged.mov: 204: track 1: chunk 2 of 30 bytes at 3028 lies beyond the file's 775 bytes"},
        bad_case{"movie_time_scale_0", [](forged_movie& f) { f.time_scale = 0; },
                 "forged.mov: 116: movie time scale is 0"},
        bad_case{"media_time_scale_0", [](forged_movie& f) { f.media_time_scale = 0; },
                 "forged.mov: 368: media time scale is 0"},
        bad_case{"user_data_ends_in_garbage",
                 [](forged_movie& f) { f.user_data = atom("udta", be32(5)); },
                 "forged.mov: 719: user data ends in 4 bytes that are not a terminator"},
        bad_case{"compressed_movie", [](forged_movie& f) { f.extra_movie = atom("cmov", {}); },
                 "forged.mov: 775: compressed movie atoms are not supported"}),
    [](const ::testing::TestParamInfo<bad_case>& info) { return std::string(info.param.name); });

TEST(movie_file_reader, refuses_files_without_a_whole_movie_atom) {
    // 8 bytes of header and 10 of payload: whatever follows this atom starts at 18, and so does
    // the end of the file when nothing does.
    bytes media = atom("mdat", zeros(10));
    EXPECT_EQ(failure_of(media), "forged.mov: 18: no movie atom in the file");
    EXPECT_EQ(failure_of(cat({media, atom_with_size("moov", 100, zeros(4))})),
              "forged.mov: 18: atom 'moov' of 100 bytes is larger than the 12 bytes left in the file");
    EXPECT_EQ(failure_of(cat({media, zeros(3)})), "forged.mov: 18: atom header needs 8 bytes, 3 left");
    // The offset is that of the payload, just past the 8-byte header, not that of the atom.
    EXPECT_EQ(failure_of(atom("moov", {})), "forged.mov: 8: movie has no movie header");
    // A 32-bit size of 1 means that a 64-bit size follows the type. The header alone then takes 16
    // bytes, so a size of 8 cannot be right.
    EXPECT_EQ(failure_of(cat({be32(1), text("mdat"), be64(8)})), "forged.mov: 0: atom 'mdat' has 64-bit size 8, below 16");
}

TEST(movie_file_reader, takes_a_last_atom_of_size_0_to_the_end_of_the_file) {
    forged_movie forged;
    forged.movie_first = true;
    bytes file = forged.file();
    // With the movie atom first, mdat is the last atom, and its 8-byte header stands right before
    // the sample data.
    std::size_t media_start = file.size() - forged.sample_data.size() - 8;
    // Clears the four size bytes and leaves the type. The chunk offsets stay valid because no byte
    // moves.
    for (int i = 0; i < 4; ++i) file[media_start + i] = 0;
    EXPECT_EQ(failure_of(file), "opened");
}

TEST(movie_file_reader, reports_a_missing_file) {
    auto m = read_movie_file("/nonexistent/movie.mov");
    ASSERT_FALSE(m.ok());
    // The kind is checked apart from the text because callers choose their own error codes by it.
    EXPECT_EQ(m.failure().what, error::kind::not_found);
    EXPECT_EQ(describe(m.failure()), "/nonexistent/movie.mov: cannot open: No such file or directory");
}

}  // namespace
