/*
 * Runs flatten_movie on small forged movies written to a scratch folder and judges it by the files
 * it leaves there. The tests read the output back, compare its samples with the source's, and
 * check the order of the atoms and where the chunks land. One test puts its own system layer under
 * the call to see which source ranges are copied. The last one makes a copy fail and checks that
 * the folder is as it was before.
 */
#include "quicktime/flatten.h"

#include <gtest/gtest.h>

#include "quicktime/file.h"
#include "quicktime/movie_file_reader.h"
#include "tests/support/atom_forge.h"
#include "tests/support/movie_test_support.h"
#include "tests/support/test_files.h"

namespace {

TEST(flatten_movie, copies_every_sample_into_one_file_with_the_movie_first) {
    quicktime_testing::scratch_folder folder;
    quicktime_forge::forged_movie forged;
    quicktime_testing::write_bytes(folder / "source.mov", forged.file());
    auto source = quicktime::read_movie_file(folder / "source.mov");
    ASSERT_TRUE(source.ok());
    auto flat = quicktime::flatten_movie(*source, folder / "flat.mov", {});
    ASSERT_TRUE(flat.ok()) << base::describe(flat.failure());
    auto bytes = quicktime_testing::read_bytes(folder / "flat.mov");
    // An atom's type follows its 4-byte size. ftyp takes 20 bytes, so the next atom's type is at
    // 24 to 27.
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
    // Rebuilt from the tables read back out of the output, chunk offsets included, so the
    // comparison covers the offsets as written.
    auto movie_atom = quicktime::build_movie_atom(*quicktime::read_movie_file(folder / "flat.mov"));
    // Without this, the iterator computed below could fall before the start of bytes.
    ASSERT_GT(bytes.size(), movie_atom.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - std::ptrdiff_t(movie_atom.size()), bytes.end()), movie_atom);
    EXPECT_EQ(quicktime_testing::track_samples(folder / "flat.mov", 0),
              quicktime_testing::track_samples(folder / "source.mov", 0));
}

TEST(flatten_movie, puts_each_run_where_its_source_has_it_within_its_block) {
    quicktime_testing::scratch_folder folder;
    // The samples start at an odd offset (ftyp, the mdat header and 11 bytes), and 1001 bytes
    // lie between the runs of 1.3 and 2 MiB, which keep their places within 4 and 8 KiB.
    const auto forged = quicktime_forge::movie_of_two_runs({(1u << 20) + 1, 300u << 10, (2u << 20) + 5}, 11, 1001);
    quicktime_testing::write_bytes(folder / "source.mov", forged.file());
    auto source = quicktime::read_movie_file(folder / "source.mov");
    ASSERT_TRUE(source.ok());
    const std::vector<std::uint64_t> from = source->tracks[0].content.samples.chunk_offsets;
    ASSERT_EQ(from[0], 39u);
    ASSERT_TRUE(quicktime::flatten_movie(*source, folder / "flat.mov", {}).ok());

    auto flat = quicktime::read_movie_file(folder / "flat.mov");
    ASSERT_TRUE(flat.ok());
    const std::vector<std::uint64_t> to = flat->tracks[0].content.samples.chunk_offsets;
    ASSERT_EQ(to.size(), 3u);
    // Offset 39 stays 39 within a page. The third chunk's run, of 2 MiB and 5 bytes, can afford 8
    // KiB at 1/256 of its length, hence the larger modulus for it.
    EXPECT_EQ(to[0] % 4096, from[0] % 4096);
    EXPECT_EQ(to[1] - to[0], from[1] - from[0]);
    EXPECT_EQ(to[2] % 8192, from[2] % 8192);
    EXPECT_EQ(quicktime_testing::track_samples(folder / "flat.mov", 0),
              quicktime_testing::track_samples(folder / "source.mov", 0));

    // The bytes between the runs are zeros inside the media data atom, which ends with the
    // last sample, and the file ends with it.
    const auto bytes = quicktime_testing::read_bytes(folder / "flat.mov");
    const std::uint64_t first_end = to[1] + (300u << 10), last_end = to[2] + (2u << 20) + 5;
    // The first run is moved by a multiple of 4096, so the gap is 1001 or 5097 bytes and never
    // empty. The subtractions below are unsigned and would wrap if the order were reversed.
    ASSERT_LT(first_end, to[2]);
    EXPECT_LT(to[2] - first_end, 8192u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(first_end), bytes.begin() + std::ptrdiff_t(to[2])),
              std::vector<std::uint8_t>(to[2] - first_end, 0));
    // The data are far below 4 GiB, so the atom's header is the short one: 4 bytes of size, then
    // the type.
    const std::uint64_t media_data = to[0] - 8;
    EXPECT_EQ(std::string(bytes.begin() + std::ptrdiff_t(media_data) + 4, bytes.begin() + std::ptrdiff_t(to[0])), "mdat");
    EXPECT_EQ(quicktime::read_big_endian(bytes.data() + media_data, 4), last_end - media_data);
    EXPECT_EQ(bytes.size(), last_end);
}

// The platform's layer, noting every range appended from another file.
class recording_appends : public quicktime::system_layer {
public:
    // Installs itself and keeps the layer it displaced. The destructor puts that one back, so
    // recorders must end in the reverse order of their creation.
    recording_appends() : previous_(quicktime::use_system_layer(this)) {}
    ~recording_appends() override { quicktime::use_system_layer(previous_); }
    base::status append_from(quicktime::file& target, const quicktime::file& source, std::uint64_t offset,
                                  std::uint64_t count) override {
        // Noted before the copy is tried, so a range whose copy fails is listed too.
        appends.push_back({offset, count});
        // The qualified call does the real copy, so the output can still be read back afterwards.
        return system_layer::append_from(target, source, offset, count);
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> appends;  // offset and count in the source

private:
    quicktime::system_layer* previous_;
};

TEST(flatten_movie, copies_each_run_of_chunks_in_one_range) {
    quicktime_testing::scratch_folder folder;
    const auto forged = quicktime_forge::movie_of_two_runs({5000, 300, 7000}, 11, 1001);
    quicktime_testing::write_bytes(folder / "source.mov", forged.file());
    auto source = quicktime::read_movie_file(folder / "source.mov");
    ASSERT_TRUE(source.ok());
    const std::vector<std::uint64_t> from = source->tracks[0].content.samples.chunk_offsets;
    // Created only once the source has been written and read, so that the list holds nothing but
    // the flattening's own appends.
    recording_appends recording;
    ASSERT_TRUE(quicktime::flatten_movie(*source, folder / "flat.mov", {}).ok());
    // The first two chunks in one copy, the third in another; small runs follow each other.
    EXPECT_EQ(recording.appends, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{from[0], 5300}, {from[2], 7000}}));
    auto flat = quicktime::read_movie_file(folder / "flat.mov");
    ASSERT_TRUE(flat.ok());
    const std::vector<std::uint64_t> to = flat->tracks[0].content.samples.chunk_offsets;
    // 5300 / 256 is 20 and 7000 / 256 is 27, both below a page, so neither run is aligned and the
    // 1001 bytes between them in the source are dropped.
    EXPECT_EQ(to[2], to[0] + 5300);
}

TEST(flatten_movie, a_chunk_beyond_its_file_leaves_the_output_alone) {
    quicktime_testing::scratch_folder folder;
    quicktime_forge::forged_movie forged;
    quicktime_testing::write_bytes(folder / "source.mov", forged.file());
    auto source = quicktime::read_movie_file(folder / "source.mov");
    ASSERT_TRUE(source.ok());
    // The source shrinks after it was read.
    auto bytes = forged.file();
    // The first chunk starts at 28, so only 12 bytes of it remain, while the movie in memory still
    // has the old tables.
    bytes.resize(40);
    quicktime_testing::write_bytes(folder / "source.mov", bytes);
    // An output that already exists, with contents the flattening would not produce.
    quicktime_testing::write_bytes(folder / "flat.mov", {9});
    auto flat = quicktime::flatten_movie(*source, folder / "flat.mov", {});
    ASSERT_FALSE(flat.ok());
    EXPECT_EQ(base::describe(flat.failure()),
              folder / "source.mov" + ": 28: track 1: chunk 1 lies beyond the end of the file");
    EXPECT_EQ(quicktime_testing::read_bytes(folder / "flat.mov"), std::vector<std::uint8_t>{9});
    // The two entries are source.mov and flat.mov; a partial file left behind would be a third.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

}  // namespace
