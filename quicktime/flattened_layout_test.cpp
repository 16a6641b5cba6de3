#include "quicktime/flattened_layout.h"

#include <gtest/gtest.h>

#include "quicktime/movie_file_reader.h"
#include "tests/support/atom_forge.h"

namespace {

using quicktime::movie;
using quicktime::sample_table;

// A track of chunks of one sample each, of constant size, one after another from first_offset
// in its source: its tables alone, no data. Samples of no bytes are listed in a table of sizes.
quicktime::track track_of_chunks(std::uint32_t chunks, std::uint32_t sample_size, std::uint64_t first_offset = 0) {
    quicktime::track t;
    t.content = quicktime::new_media(quicktime::codes::vide, 600);
    sample_table& s = t.content.samples;
    s.descriptions.push_back(quicktime_forge::cat({quicktime_forge::be32(16), quicktime_forge::text("jpeg"),
                                                   quicktime_forge::zeros(6), quicktime_forge::be16(1)}));
    s.constant_size = sample_size;
    if (sample_size == 0) s.sizes.assign(chunks, 0);
    s.sample_count = chunks;
    s.times = {{chunks, 60}};
    s.chunk_runs = {{1, 1, 1}};
    for (std::uint32_t i = 0; i < chunks; ++i) s.chunk_offsets.push_back(first_offset + std::uint64_t(i) * sample_size);
    return t;
}

// The flattened movie's tracks as copies of the originals, and where their chunks are now.
struct flattening {
    std::vector<quicktime::track> originals;
    std::vector<std::size_t> files;  // each original's source file
    movie flat;

    quicktime::flattened_layout lay_out(bool movie_first) {
        flat.tracks = originals;
        std::vector<quicktime::flatten_source> sources;
        for (std::size_t t = 0; t < originals.size(); ++t)
            sources.push_back({&originals[t].content.samples, {files.empty() ? 0 : files[t]}});
        return quicktime::lay_out_flattened(flat, sources, movie_first);
    }
    const std::vector<std::uint64_t>& offsets(std::size_t track) const {
        return flat.tracks[track].content.samples.chunk_offsets;
    }
};

struct alignment_case {
    const char* name;
    std::uint64_t run_bytes;
    std::uint64_t alignment;
};

void PrintTo(const alignment_case& c, std::ostream* out) { *out << c.name; }

class copy_alignment : public ::testing::TestWithParam<alignment_case> {};

TEST_P(copy_alignment, is_the_largest_block_that_costs_at_most_a_256th_of_the_run) {
    EXPECT_EQ(quicktime::copy_alignment(GetParam().run_bytes), GetParam().alignment);
}

INSTANTIATE_TEST_SUITE_P(
    runs, copy_alignment,
    ::testing::Values(alignment_case{"nothing", 0, 0}, alignment_case{"a_byte_short_of_a_megabyte", (1u << 20) - 1, 0},
                      alignment_case{"a_megabyte_a_page", 1u << 20, 4096},
                      alignment_case{"three_megabytes_8_kib", 3u << 20, 8192},
                      alignment_case{"a_byte_short_of_16_megabytes_32_kib", (16u << 20) - 1, 32768},
                      alignment_case{"16_megabytes_64_kib", 16u << 20, 65536},
                      alignment_case{"a_gigabyte_still_64_kib", 1u << 30, 65536},
                      alignment_case{"past_4_gib_still_64_kib", 5ull << 30, 65536}),
    [](const ::testing::TestParamInfo<alignment_case>& info) { return std::string(info.param.name); });

TEST(lay_out_flattened, uses_64_bit_offsets_only_for_the_track_past_4_gib) {
    flattening f;
    f.originals.push_back(track_of_chunks(4, 1u << 30));  // 4 GiB of data
    f.originals.push_back(track_of_chunks(2, 100, 4ull << 30));
    quicktime::flattened_layout layout = f.lay_out(true);
    const std::vector<std::uint8_t>& movie_atom = layout.movie_atom;

    // ftyp (20), the movie atom, padding, then a 16-byte mdat header: the data pass 4 GiB.
    // The source's first chunk is at 0 and the one run of data is large: the data start on 64 KiB.
    EXPECT_TRUE(layout.wide_media_data);
    std::uint64_t data_start = 20 + movie_atom.size() + layout.padding + 16;
    EXPECT_EQ(data_start % 65536, 0u);
    EXPECT_EQ(layout.data_bytes, (4ull << 30) + 200);
    const auto& first = f.flat.tracks[0].content.samples;
    const auto& second = f.flat.tracks[1].content.samples;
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
    ASSERT_TRUE(reread.ok()) << base::describe(reread.failure());
    EXPECT_EQ(reread->tracks[1].content.samples.chunk_offsets, second.chunk_offsets);
    // The head the file starts with ends where the data start, in a 64-bit media data atom.
    const std::vector<std::uint8_t> head = quicktime::flattened_head(layout, true);
    ASSERT_EQ(head.size(), data_start);
    EXPECT_EQ(std::string(head.end() - 12, head.end() - 8), "mdat");
    EXPECT_EQ(quicktime::read_big_endian(head.data() + head.size() - 16, 4), 1u);
    EXPECT_EQ(quicktime::read_big_endian(head.data() + head.size() - 8, 8), layout.data_bytes + 16);
}

TEST(lay_out_flattened, puts_the_data_first_when_the_movie_goes_last) {
    flattening f;
    f.originals.push_back(track_of_chunks(2, 50, 4096 + 28));
    auto layout = f.lay_out(false);
    // Already where the source has it within its page: no padding.
    EXPECT_EQ(layout.padding, 0u);
    EXPECT_EQ(f.offsets(0), (std::vector<std::uint64_t>{28, 78}));
    f.originals[0] = track_of_chunks(2, 50, 30);
    layout = f.lay_out(false);
    // Two bytes on is too little for a free atom: a page and two bytes.
    EXPECT_EQ(layout.padding, 4098u);
    EXPECT_EQ(f.offsets(0), (std::vector<std::uint64_t>{4096 + 30, 4096 + 80}));
    const std::vector<std::uint8_t> head = quicktime::flattened_head(layout, false);
    ASSERT_EQ(head.size(), 4096u + 30);
    EXPECT_EQ(std::string(head.begin() + 24, head.begin() + 28), "free");
    EXPECT_EQ(quicktime::read_big_endian(head.data() + 20, 4), 4098u);
    EXPECT_EQ(quicktime::read_big_endian(head.data() + 20 + 4098, 4), 100u + 8);
}

TEST(lay_out_flattened, gives_each_file_large_enough_a_place_of_its_own_within_its_block) {
    // Pictures, each a file of its own with its one sample at the start: the first and third
    // are large enough to start on a block of 4 and 8 KiB, the small second follows the first.
    flattening f;
    f.originals.push_back(track_of_chunks(1, (3u << 19) + 7));
    f.originals.push_back(track_of_chunks(1, 100u << 10));
    f.originals.push_back(track_of_chunks(1, (5u << 19) + 1));
    f.files = {0, 1, 2};
    auto layout = f.lay_out(true);
    const std::uint64_t data_start = 20 + layout.movie_atom.size() + layout.padding + 8;
    EXPECT_EQ(f.offsets(0)[0], data_start);
    EXPECT_EQ(data_start % 4096, 0u);
    EXPECT_EQ(f.offsets(1)[0], data_start + (3u << 19) + 7);
    const std::uint64_t second_end = f.offsets(1)[0] + (100u << 10);
    EXPECT_EQ(f.offsets(2)[0] % 8192, 0u);
    EXPECT_GE(f.offsets(2)[0], second_end);
    EXPECT_LT(f.offsets(2)[0] - second_end, 8192u);
    EXPECT_EQ(layout.data_bytes, f.offsets(2)[0] + (5u << 19) + 1 - data_start);
}

TEST(lay_out_flattened, keeps_the_gap_between_runs_of_one_file_when_their_blocks_agree) {
    // Two runs of 2 MiB in one file, 333 bytes apart, an 8 KiB block each: the first is placed
    // within its block by the padding, the second 333 bytes after the first, as in the source.
    flattening f;
    f.originals.push_back(track_of_chunks(2, 1u << 20, 1001));
    f.originals.push_back(track_of_chunks(2, 1u << 20, 1001 + (2u << 20) + 333));
    auto layout = f.lay_out(true);
    EXPECT_EQ(f.offsets(0)[0] % 8192, 1001u);
    EXPECT_EQ(f.offsets(0)[1], f.offsets(0)[0] + (1u << 20));
    EXPECT_EQ(f.offsets(1)[0], f.offsets(0)[0] + (2u << 20) + 333);
    EXPECT_EQ(layout.data_bytes, (4u << 20) + 333);
}

TEST(lay_out_flattened, lets_small_runs_follow_each_other_and_a_chunk_of_nothing_start_none) {
    // Runs of a few bytes each in their own files: only the first is placed, within a page.
    flattening f;
    f.originals.push_back(track_of_chunks(1, 10, 77));
    f.originals.push_back(track_of_chunks(1, 0, 5000));
    f.originals.push_back(track_of_chunks(1, 20, 3));
    f.files = {0, 1, 2};
    auto layout = f.lay_out(false);
    EXPECT_EQ(f.offsets(0)[0] % 4096, 77u);
    EXPECT_EQ(f.offsets(1)[0], f.offsets(0)[0] + 10);
    EXPECT_EQ(f.offsets(2)[0], f.offsets(0)[0] + 10);
    EXPECT_EQ(layout.data_bytes, 30u);
}

}  // namespace
