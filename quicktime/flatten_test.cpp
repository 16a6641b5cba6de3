#include "quicktime/flatten.h"

#include <gtest/gtest.h>

#include "quicktime/file.h"
#include "quicktime/movie_file_reader.h"
#include "tests/support/atom_forge.h"
#include "tests/support/movie_test_support.h"
#include "tests/support/test_files.h"

namespace {

using quicktime::movie;
using quicktime::sample_table;

// A track of chunks of one sample each, of constant size: its tables alone, no data.
quicktime::track track_of_chunks(std::uint32_t chunks, std::uint32_t sample_size) {
    quicktime::track t;
    t.content = quicktime::new_media(quicktime::codes::vide, 600);
    sample_table& s = t.content.samples;
    s.descriptions.push_back(quicktime_forge::cat({quicktime_forge::be32(16), quicktime_forge::text("jpeg"),
                                                   quicktime_forge::zeros(6), quicktime_forge::be16(1)}));
    s.constant_size = sample_size;
    s.sample_count = chunks;
    s.times = {{chunks, 60}};
    s.chunk_runs = {{1, 1, 1}};
    s.chunk_offsets.assign(chunks, 0);
    return t;
}

TEST(lay_out_flattened, uses_64_bit_offsets_only_for_the_track_past_4_gib) {
    movie flat;
    flat.tracks.push_back(track_of_chunks(4, 1u << 30));  // 4 GiB of data
    flat.tracks.push_back(track_of_chunks(2, 100));
    std::vector<quicktime::track> originals_kept = flat.tracks;
    std::vector<const sample_table*> originals = {&originals_kept[0].content.samples, &originals_kept[1].content.samples};
    quicktime::flattened_layout layout = quicktime::lay_out_flattened(flat, originals, true);
    const std::vector<std::uint8_t>& movie_atom = layout.movie_atom;

    // ftyp (20), the movie atom, padding, then a 16-byte mdat header: the data pass 4 GiB.
    // The source's first chunk is at 0, so the data start on a page.
    std::uint64_t data_start = 20 + movie_atom.size() + layout.padding + 16;
    EXPECT_EQ(data_start % 4096, 0u);
    const auto& first = flat.tracks[0].content.samples;
    const auto& second = flat.tracks[1].content.samples;
    EXPECT_FALSE(first.wide_offsets);
    EXPECT_EQ(first.chunk_offsets, (std::vector<std::uint64_t>{data_start, data_start + (1u << 30),
                                                              data_start + (2u << 30), data_start + (3ull << 30)}));
    EXPECT_TRUE(second.wide_offsets);
    EXPECT_EQ(second.chunk_offsets, (std::vector<std::uint64_t>{data_start + (4ull << 30), data_start + (4ull << 30) + 100}));
    // The movie atom written holds exactly these offsets, in stco for one and co64 for the other.
    std::string atom_text(movie_atom.begin(), movie_atom.end());
    EXPECT_NE(atom_text.find("stco"), std::string::npos);
    EXPECT_NE(atom_text.find("co64"), std::string::npos);
    auto reread = quicktime::parse_movie_atom(movie_atom.data() + 8, movie_atom.size() - 8, 28, ~0ull, "x");
    ASSERT_TRUE(reread.ok()) << quicktime::describe(reread.failure());
    EXPECT_EQ(reread->tracks[1].content.samples.chunk_offsets, second.chunk_offsets);
}

TEST(lay_out_flattened, puts_the_data_first_when_the_movie_goes_last) {
    movie flat;
    flat.tracks.push_back(track_of_chunks(2, 50));
    std::vector<quicktime::track> originals_kept = flat.tracks;
    originals_kept[0].content.samples.chunk_offsets = {4096 + 28, 4096 + 78};
    auto layout = quicktime::lay_out_flattened(flat, {&originals_kept[0].content.samples}, false);
    // Already where the source has it within its page: no padding.
    EXPECT_EQ(layout.padding, 0u);
    EXPECT_EQ(flat.tracks[0].content.samples.chunk_offsets, (std::vector<std::uint64_t>{28, 78}));
    originals_kept[0].content.samples.chunk_offsets = {30, 80};
    layout = quicktime::lay_out_flattened(flat, {&originals_kept[0].content.samples}, false);
    // Two bytes on is too little for a free atom: a page and two bytes.
    EXPECT_EQ(layout.padding, 4098u);
    EXPECT_EQ(flat.tracks[0].content.samples.chunk_offsets, (std::vector<std::uint64_t>{4096 + 30, 4096 + 80}));
}

TEST(flatten_movie, copies_every_sample_into_one_file_with_the_movie_first) {
    quicktime_testing::scratch_folder folder;
    quicktime_forge::forged_movie forged;
    quicktime_testing::write_bytes(folder / "source.mov", forged.file());
    auto source = quicktime::read_movie_file(folder / "source.mov");
    ASSERT_TRUE(source.ok());
    auto flat = quicktime::flatten_movie(*source, folder / "flat.mov", {});
    ASSERT_TRUE(flat.ok()) << quicktime::describe(flat.failure());
    auto bytes = quicktime_testing::read_bytes(folder / "flat.mov");
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), "ftyp");
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 28), "moov");
    EXPECT_EQ(quicktime_testing::track_samples(folder / "flat.mov", 0),
              quicktime_testing::track_samples(folder / "source.mov", 0));
    auto flat_movie = quicktime::read_movie_file(folder / "flat.mov");
    ASSERT_TRUE(flat_movie.ok());
    // Where the source has its first sample within a page.
    EXPECT_EQ(flat_movie->tracks[0].content.samples.chunk_offsets[0] % 4096, 28u);
}

TEST(flatten_movie, can_put_the_movie_after_the_data) {
    quicktime_testing::scratch_folder folder;
    quicktime_forge::forged_movie forged;
    forged.movie_first = true;
    quicktime_testing::write_bytes(folder / "source.mov", forged.file());
    auto source = quicktime::read_movie_file(folder / "source.mov");
    ASSERT_TRUE(source.ok());
    quicktime::flatten_options options;
    options.movie_first = false;
    ASSERT_TRUE(quicktime::flatten_movie(*source, folder / "flat.mov", options).ok());
    auto bytes = quicktime_testing::read_bytes(folder / "flat.mov");
    auto movie_atom = quicktime::build_movie_atom(*quicktime::read_movie_file(folder / "flat.mov"));
    ASSERT_GT(bytes.size(), movie_atom.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - std::ptrdiff_t(movie_atom.size()), bytes.end()), movie_atom);
    EXPECT_EQ(quicktime_testing::track_samples(folder / "flat.mov", 0),
              quicktime_testing::track_samples(folder / "source.mov", 0));
}

TEST(flatten_movie, a_chunk_beyond_its_file_leaves_the_output_alone) {
    quicktime_testing::scratch_folder folder;
    quicktime_forge::forged_movie forged;
    quicktime_testing::write_bytes(folder / "source.mov", forged.file());
    auto source = quicktime::read_movie_file(folder / "source.mov");
    ASSERT_TRUE(source.ok());
    // The source shrinks after it was read.
    auto bytes = forged.file();
    bytes.resize(40);
    quicktime_testing::write_bytes(folder / "source.mov", bytes);
    quicktime_testing::write_bytes(folder / "flat.mov", {9});
    auto flat = quicktime::flatten_movie(*source, folder / "flat.mov", {});
    ASSERT_FALSE(flat.ok());
    EXPECT_EQ(quicktime::describe(flat.failure()),
              folder / "source.mov" + ": 28: track 1: chunk 1 lies beyond the end of the file");
    EXPECT_EQ(quicktime_testing::read_bytes(folder / "flat.mov"), std::vector<std::uint8_t>{9});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

}  // namespace
