/*
 * Exercises the movie operations end to end on real files in a scratch folder. Most tests forge a
 * movie's bytes, write them out, and go through a file specification to a file reference and then
 * a movie, while others create a new file. Results are checked through the public calls, and for a
 * written movie also by reading the file back. A movie outlives the file reference it came from,
 * so tests close the file and dispose of the movie separately.
 */
#include "quicktime/movie_toolbox.h"

#include <gtest/gtest.h>

#include <cstring>

#include "quicktime/file.h"
#include "quicktime/four_char_code.h"
#include "quicktime/movie_file_reader.h"
#include "tests/support/atom_forge.h"
#include "tests/support/test_files.h"

namespace {

using quicktime_testing::scratch_folder;
using namespace quicktime_forge;

// Drops the result on purpose: a path to a file not yet created gives fnfErr, yet the
// specification is still filled in, which the creating tests depend on. The path is copied because
// the call takes a writable, null-terminated string.
FSSpec spec_for(const std::string& path) {
    FSSpec spec;
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back(0);
    NativePathNameToFSSpec(buffer.data(), &spec, 0);
    return spec;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failure
// therefore still returns, so callers check for null before going on. The caller must dispose of
// the movie.
Movie open_movie(const std::string& path) {
    FSSpec spec = spec_for(path);
    short file = 0;
    EXPECT_EQ(OpenMovieFile(&spec, &file, fsRdPerm), noErr);
    Movie movie = nullptr;
    EXPECT_EQ(NewMovieFromFile(&movie, file, nullptr, nullptr, 0, nullptr), noErr) << quicktime::last_failure_detail();
    CloseMovieFile(file);
    return movie;
}

TEST(native_path_name_to_fs_spec, splits_folder_and_name_and_reports_a_missing_file) {
    scratch_folder folder;
    std::string path = folder / "ball.mov";
    FSSpec spec;
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back(0);
    EXPECT_EQ(NativePathNameToFSSpec(buffer.data(), &spec, 0), fnfErr);
    EXPECT_EQ(std::string(spec.folder), folder.path().string() + "/");
    // The name is a Pascal string: element 0 holds the length, 8 here, and the characters start at
    // element 1.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "ball.mov");
    quicktime_testing::write_bytes(path, {1});
    EXPECT_EQ(NativePathNameToFSSpec(buffer.data(), &spec, 0), noErr);
    char empty[] = "";
    EXPECT_EQ(NativePathNameToFSSpec(empty, &spec, 0), paramErr);
}

TEST(get_movie_next_interesting_time, gives_the_duration_of_the_sample_at_time_0_in_movie_time) {
    scratch_folder folder;
    forged_movie forged;
    forged.time_scale = 1000;
    forged.media_time_scale = 12800;
    // One run of 3 samples, each lasting 512 media units: 1536 of 12800 is 0.12 seconds, or 120 in
    // the movie's scale of 1000, which is the length the edit below gives.
    forged.stts = full_atom("stts", 0, cat({be32(1), be32(3), be32(512)}));
    // One edit: 120 movie units long, starting at media time 0, at rate 0x10000, which is 1.0 in
    // 16.16 fixed point.
    forged.edts = atom("edts", full_atom("elst", 0, cat({be32(1), be32(120), be32(0), be32(0x10000)})));
    forged.current_time = 80;
    quicktime_testing::write_bytes(folder / "a.mov", forged.file());
    Movie movie = open_movie(folder / "a.mov");
    ASSERT_NE(movie, nullptr);
    TimeValue time = 0, duration = 0;
    GetMovieNextInterestingTime(movie, nextTimeMediaSample, 0, nullptr, 0, 0x10000, &time, &duration);
    EXPECT_EQ(time, 0);
    EXPECT_EQ(duration, 40);  // 512 of 12800 is 40 of 1000
    // Still the time stored in the file, so the search from time 0 did not move the movie's
    // current time.
    EXPECT_EQ(GetMovieTime(movie, nullptr), 80);
    EXPECT_EQ(GetTrackDuration(GetMovieIndTrack(movie, 1)), 120);
    // Only the media types asked for count.
    const OSType sound = SoundMediaType;
    // No track has sound media, so the search finds nothing and reports time -1 with duration 0.
    GetMovieNextInterestingTime(movie, nextTimeMediaSample, 1, &sound, 0, 0x10000, &time, &duration);
    EXPECT_EQ(time, -1);
    EXPECT_EQ(duration, 0);
    DisposeMovie(movie);
}

TEST(insert_track_segment, refers_to_the_source_samples_and_copies_none) {
    scratch_folder folder;
    forged_movie forged;
    forged.time_scale = 1000;
    quicktime_testing::write_bytes(folder / "source.mov", forged.file());
    Movie source = open_movie(folder / "source.mov");
    ASSERT_NE(source, nullptr);

    FSSpec reference_spec = spec_for(folder / "reference.mov");
    short file = 0;
    Movie made = nullptr;
    ASSERT_EQ(CreateMovieFile(&reference_spec, quicktime::codes::TVOD, -2, createMovieFileDeleteCurFile | createMovieFileDontCreateResFile,
                              &file, &made),
              noErr);
    Track from = GetMovieIndTrackType(source, 1, VideoMediaType, movieTrackMediaType);
    ASSERT_NE(from, nullptr);
    Track to = NewMovieTrack(made, 320 << 16, 240 << 16, 0);
    // Taking the source media's time scale lets sample durations carry over without rounding.
    ASSERT_NE(NewTrackMedia(to, VideoMediaType, GetMediaTimeScale(GetTrackMedia(from)), nullptr, 0), nullptr);
    ASSERT_EQ(InsertTrackSegment(from, to, 0, GetTrackDuration(from), 0), noErr);
    // No call here set this scale; the new movie has it once the segment is inserted.
    EXPECT_EQ(GetMovieTimeScale(made), 1000);  // the source's units
    EXPECT_EQ(GetMovieDuration(made), 180);
    // The movie must be added while its file reference is still open.
    ASSERT_EQ(AddMovieResource(made, file, nullptr, nullptr), noErr);
    ASSERT_EQ(CloseMovieFile(file), noErr);
    DisposeMovie(made);
    DisposeMovie(source);

    auto reference = quicktime::read_movie_file(folder / "reference.mov");
    ASSERT_TRUE(reference.ok()) << base::describe(reference.failure());
    auto bytes = quicktime_testing::read_bytes(folder / "reference.mov");
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), "moov");
    // The file is exactly as long as its movie atom, so it holds no sample data of its own.
    EXPECT_EQ(bytes.size(), quicktime::build_movie_atom(*reference).size());
    const auto& media = reference->tracks.at(0).content;
    ASSERT_EQ(media.references.size(), 1u);
    EXPECT_EQ(media.references[0].type, quicktime::codes::url);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(media.references[0].data.data())),
              "file://" + (folder / "source.mov"));
    // The description's size counts itself: 4 + 4 + 6 + 2 + 70 = 86 bytes. The 16-bit 1 is the
    // index, counted from 1, of the data reference checked above.
    EXPECT_EQ(media.samples.descriptions, std::vector<std::vector<std::uint8_t>>{
                                              cat({be32(86), text("jpeg"), zeros(6), be16(1), zeros(70)})});
}

TEST(create_movie_file, keeps_an_existing_file_unless_asked_to_delete_it) {
    scratch_folder folder;
    quicktime_testing::write_bytes(folder / "kept.mov", {1, 2});
    FSSpec spec = spec_for(folder / "kept.mov");
    short file = 0;
    Movie made = nullptr;
    // Without the delete flag an existing file gives dupFNErr, and both outputs keep their initial
    // values, so there is nothing to close or dispose of.
    EXPECT_EQ(CreateMovieFile(&spec, quicktime::codes::TVOD, -2, 0, &file, &made), dupFNErr);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(file, 0);
    EXPECT_EQ(quicktime_testing::read_bytes(folder / "kept.mov"), (std::vector<std::uint8_t>{1, 2}));
}

TEST(set_user_data_item, replaces_the_first_item_of_a_type_and_adds_the_next) {
    scratch_folder folder;
    FSSpec spec = spec_for(folder / "user.mov");
    short file = 0;
    Movie made = nullptr;
    ASSERT_EQ(CreateMovieFile(&spec, quicktime::codes::TVOD, -2, createMovieFileDeleteCurFile, &file, &made), noErr);
    UserData user = GetMovieUserData(made);
    char first[] = "one", second[] = "two", third[] = "six";
    // Index 0 adds the item when the type has none, and otherwise replaces the first. Index 2 with
    // one item present appends, while 5 with two present fails and changes nothing, leaving "two"
    // and "six".
    EXPECT_EQ(SetUserDataItem(user, first, 3, quicktime::codes::ctyp, 0), noErr);
    EXPECT_EQ(SetUserDataItem(user, second, 3, quicktime::codes::ctyp, 0), noErr);
    EXPECT_EQ(SetUserDataItem(user, third, 3, quicktime::codes::ctyp, 2), noErr);
    EXPECT_EQ(SetUserDataItem(user, third, 3, quicktime::codes::ctyp, 5), userDataItemNotFound);
    EXPECT_EQ(CountUserDataType(user, quicktime::codes::ctyp), 2);
    // The fourth byte stays zero and ends the string after the 3 bytes read.
    char read[4] = {};
    EXPECT_EQ(GetUserDataItem(user, read, 3, quicktime::codes::ctyp, 1), noErr);
    EXPECT_STREQ(read, "two");
    CloseMovieFile(file);
    DisposeMovie(made);
}

TEST(open_movie_file, a_damaged_movie_reports_where) {
    scratch_folder folder;
    forged_movie forged;
    forged.time_scale = 0;
    quicktime_testing::write_bytes(folder / "bad.mov", forged.file());
    FSSpec spec = spec_for(folder / "bad.mov");
    short file = 0;
    // Opening succeeds even though the time scale is 0, because the damage is only reported when
    // the movie is read from the file.
    ASSERT_EQ(OpenMovieFile(&spec, &file, fsRdPerm), noErr);
    Movie movie = nullptr;
    EXPECT_EQ(NewMovieFromFile(&movie, file, nullptr, nullptr, 0, nullptr), badPublicMovieAtom);
    // Checked before the file is closed, since every operation, closing included, sets this result
    // anew.
    EXPECT_EQ(GetMoviesError(), badPublicMovieAtom);
    EXPECT_EQ(quicktime::last_failure_detail(), folder / "bad.mov" + ": 116: movie time scale is 0");
    EXPECT_EQ(movie, nullptr);
    CloseMovieFile(file);
}

}  // namespace
