/*
 * Converts small linear movies in a scratch folder with write_object_movie and reads the results
 * back, checking the record bytes, the movie's times and samples, and the files left behind. The
 * tests of the record, the angles and the intermediate name call the conversion's steps directly
 * and touch no file. The conversion tests share a fixture that collects beeps, since a beep is due
 * on success and failure alike. In the failure tests either the input file is altered or a failing
 * layer is put under the library once the input files are in place. The expected records are built
 * with the same functions as the writer's, so the byte layout itself is pinned by the navg_record
 * tests.
 */
#include "qtvr/object_movie_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "qtvr/object_movie_steps.h"
#include "quicktime/big_endian.h"
#include "quicktime/file.h"
#include "quicktime/linear_movie_writer.h"
#include "quicktime/movie_file_reader.h"
#include "quicktime/movie_toolbox.h"
#include "tests/support/failing_system_layer.h"
#include "tests/support/movie_test_support.h"
#include "tests/support/test_files.h"
#include "win32/stand_in_control.h"

namespace qtvr {

namespace {

using quicktime_testing::failing_system_layer;
using quicktime_testing::read_bytes;
using quicktime_testing::scratch_folder;
using quicktime_testing::system_call;

// Lets a test list bytes as plain integers. Each value is cut to its low eight bits, so values
// outside 0 to 255 would not survive.
std::vector<std::uint8_t> bytes_of(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int value : values) out.push_back(std::uint8_t(value));
    return out;
}

// A linear movie like the host's: frames of distinct bytes, each lasting duration.
void make_linear_movie(const std::string& path, int frames, std::uint32_t duration, std::uint32_t current_time = 0,
                       std::uint32_t time_scale = 600) {
    quicktime::linear_movie_format format;
    format.width = 64;
    format.height = 48;
    format.time_scale = time_scale;
    auto writer = quicktime::linear_movie_writer::create(path, format);
    ASSERT_TRUE(writer.ok()) << base::describe(writer.failure());
    for (int i = 0; i < frames; ++i) {
        // Frame i is 100 + i bytes long and filled with i. In a movie of 312 frames the fill value
        // repeats after 256, but the length does not, so a lost, doubled or swapped frame shows
        // when the samples are compared.
        std::vector<std::uint8_t> frame(100 + i, std::uint8_t(i));
        // append_sample answers an error that tests true on failure. The ASSERT macros return from
        // the function they stand in, which is why this helper returns void.
        ASSERT_FALSE(writer->append_sample(frame.data(), frame.size(), duration));
    }
    // The time given here is the movie's current time, from which the conversion takes the view
    // that the object movie opens at.
    ASSERT_FALSE(writer->finish(current_time));
}

// The bytes of the record the writer stores for this grid, duration and view.
std::array<std::uint8_t, navg_record_size> record_bytes(std::int16_t rows, std::int16_t columns,
                                                        TimeValue frame_duration, float pan, float tilt) {
    // The grid is given as rows, then columns, while view_angles takes columns first. Swapping
    // them goes unnoticed by the compiler, as both are 16-bit integers.
    return write_navg_record(object_movie_record({rows, columns}, frame_duration, pan, tilt));
}

// Finds the first user-data item of the type, or null when there is none. The pointer leads into
// the movie's own list, so the movie has to outlive it.
const quicktime::raw_atom* item(const quicktime::movie& m, quicktime::four_char_code type) {
    for (const auto& entry : m.items)
        if (entry.type == type) return &entry;
    return nullptr;
}

// Gives each conversion test an empty folder and a record of the beeps sounded while it runs.
class writer_test : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler holds this fixture's address, so TearDown has to remove it before the
        // fixture is destroyed; a later beep would otherwise write into a dead object.
        win32_stand_in::set_beep_handler([this](unsigned type) { beeps.push_back(type); });
    }
    void TearDown() override { win32_stand_in::set_beep_handler(nullptr); }
    // The beep types in the order they were sounded. Comparing the whole list with {0} checks both
    // that the default beep was asked for and that it came exactly once.
    std::vector<unsigned> beeps;
    scratch_folder folder;
};

TEST(navg_record, the_record_for_24_by_13_at_view_time_0) {
    // Neither angle of the first view is -1, so an output that view_angles left untouched would
    // show in the record.
    float pan = -1, tilt = -1;
    ASSERT_EQ(view_angles(0, 60, 24, 13, 1, 0.0f, 360.0f, 90.0f, -20.0f, &pan, &tilt), noErr);
    auto record = record_bytes(13, 24, 60, pan, tilt);
    std::vector<std::uint8_t> expected = bytes_of({
        0x00, 0x01, 0x00, 0x18, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x01, 0x00, 0x3C, 0x00, 0x01, 0x00, 0x00,
        0x00, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x68, 0x00, 0x00, 0xFF, 0xEC, 0x00, 0x00,
        0x00, 0x5A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(std::vector<std::uint8_t>(record.begin(), record.end()), expected);
}

// The duration field is 16 bits wide, at bytes 10 and 11. 70000 is 0x11170, so 0x1170 remains,
// which is 4464.
TEST(navg_record, a_frame_duration_of_70000_keeps_its_low_16_bits) {
    auto record = record_bytes(13, 24, 70000, 0, 90);
    EXPECT_EQ(record[10], 0x11);
    EXPECT_EQ(record[11], 0x70);
}

// Pan is stored at byte 36 and tilt at byte 40, each as a signed 16.16 number that reaches from
// -32768 to just under 32768. Larger angles have to be held at the ends of that range, because
// converting an out-of-range float to an integer is undefined in C++. A pan that is not a number
// becomes 0.
TEST(navg_record, angles_beyond_sixteen_sixteen_saturate) {
    auto record = record_bytes(0, 1, 60, 1.0e11f, -1.0e11f);
    EXPECT_EQ(std::vector<std::uint8_t>(record.begin() + 36, record.begin() + 44),
              bytes_of({0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}));
    auto not_a_number = record_bytes(0, 1, 60, std::nanf(""), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(not_a_number.begin() + 36, not_a_number.begin() + 40),
              bytes_of({0, 0, 0, 0}));
}

// One time in a movie, the grid it falls in, and the angles expected there, both as floats and as
// the 16.16 values of the record. For example, a tilt of 80.833336 is 0x0050D555: 80 is 0x50, and
// the fraction times 65536 is about 54613, or 0xD555.
struct view_case {
    const char* name;
    TimeValue time, frame_duration;
    std::int16_t columns, rows;
    float pan, tilt;
    std::uint32_t pan_fixed, tilt_fixed;
};

// GoogleTest finds this function through the argument's namespace and prints the case's name in
// place of its raw bytes.
void PrintTo(const view_case& c, std::ostream* out) { *out << c.name; }

class view_angles_test : public ::testing::TestWithParam<view_case> {};

// Checks the angles first and then the record made from them, so a failure shows whether the
// arithmetic or the 16.16 conversion is off.
TEST_P(view_angles_test, gives_the_view_at_the_time) {
    const view_case& c = GetParam();
    float pan = -1, tilt = -1;
    ASSERT_EQ(view_angles(c.time, c.frame_duration, c.columns, c.rows, 1, 0.0f, 360.0f, 90.0f, -20.0f, &pan, &tilt),
              noErr);
    EXPECT_FLOAT_EQ(pan, c.pan);
    EXPECT_FLOAT_EQ(tilt, c.tilt);
    auto record = record_bytes(c.rows, c.columns, c.frame_duration, pan, tilt);
    EXPECT_EQ(quicktime::read_big_endian(record.data() + 36, 4), c.pan_fixed);
    EXPECT_EQ(quicktime::read_big_endian(record.data() + 40, 4), c.tilt_fixed);
}

// The view number is the time divided by the frame duration, and views run along a row before the
// next row starts. 1500 / 60 is view 25, which is row 1, column 1 of 24 columns. A full turn is
// divided by the columns, 360 / 24 = 15 degrees, while the tilt is divided by the rows less one,
// 110 / 12 = 9.1667 degrees, giving 90 - 9.1667 = 80.8333. In the one-column case 120 / 60 is row
// 2, so the tilt is 90 - 18.3333.
INSTANTIATE_TEST_SUITE_P(
    cases, view_angles_test,
    ::testing::Values(
        // View 25 of 24 × 13: column 1, row 1.
        view_case{"view_25_of_24_by_13", 1500, 60, 24, 13, 15.0f, 80.833336f, 0x000F0000, 0x0050D555},
        // One row: the start tilt whatever the time; one column: the start pan.
        view_case{"one_row", 1500, 60, 24, 1, 15.0f, 90.0f, 0x000F0000, 0x005A0000},
        view_case{"one_column", 120, 60, 1, 13, 0.0f, 71.666664f, 0, 0x0047AAAA},
        // The measured duration decides: 100 units a frame puts time 1500 at view 15.
        view_case{"measured_frame_duration", 1500, 100, 24, 13, 225.0f, 90.0f, 0x00E10000, 0x005A0000},
        // No frame duration, or no columns: view 0.
        view_case{"no_frame_duration", 1500, 0, 24, 13, 0.0f, 90.0f, 0, 0x005A0000},
        view_case{"no_columns", 1500, 60, 0, 13, 0.0f, 90.0f, 0, 0x005A0000}),
    [](const ::testing::TestParamInfo<view_case>& info) { return std::string(info.param.name); });

// The last letter becomes 't', or '@' where it is a small 't' already and the name would not
// change. The comparison heeds case: a capital 'T' is still replaced by 't'.
TEST(intermediate_name, replaces_the_last_letter) {
    struct name_case {
        const char* output;
        const char* intermediate;
    };
    for (name_case c : {name_case{"ball.mov", "ball.mot"}, name_case{"ball.mot", "ball.mo@"},
                        name_case{"BALL.MOV", "BALL.MOt"}, name_case{"BALL.MOT", "BALL.MOt"}}) {
        FSSpec spec = {};
        // An FSSpec name is a Pascal string: the first byte holds the length, the characters
        // follow, and no zero ends it. That is why the result is rebuilt from the length as well.
        spec.name[0] = std::uint8_t(std::strlen(c.output));
        std::memcpy(spec.name + 1, c.output, spec.name[0]);
        intermediate_name(spec);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), c.intermediate);
    }
}

TEST_F(writer_test, writes_an_object_movie_with_the_record_controller_and_times) {
    std::string temporary = folder / "linear.mov", output = folder / "ball.mov";
    // 312 frames of 60 units fill the grid of 13 rows by 24 columns, and the current time of 1500
    // lies at the start of view 25, away from the first view, so a time left at 0 would be
    // noticed.
    make_linear_movie(temporary, 24 * 13, 60, 1500);
    ASSERT_TRUE(write_object_movie(temporary.c_str(), output.c_str(), 13, 24).written());
    EXPECT_EQ(beeps, std::vector<unsigned>{0});
    EXPECT_TRUE(quicktime::file_exists(temporary));
    EXPECT_FALSE(quicktime::file_exists(folder / "ball.mot"));

    auto m = quicktime::read_movie_file(output);
    ASSERT_TRUE(m.ok()) << base::describe(m.failure());
    ASSERT_EQ(m->tracks.size(), 1u);
    EXPECT_EQ(m->time_scale, 600u);
    // Poster, current and preview time all take the linear movie's current time, and the preview
    // lasts one frame.
    EXPECT_EQ(m->poster_time, 1500u);
    EXPECT_EQ(m->current_time, 1500u);
    EXPECT_EQ(m->preview_time, 1500u);
    EXPECT_EQ(m->preview_duration, 60u);
    const auto* navg = item(*m, quicktime::codes::NAVG);
    ASSERT_NE(navg, nullptr);
    float pan, tilt;
    view_angles(1500, 60, 24, 13, 1, 0, 360, 90, -20, &pan, &tilt);
    auto expected = record_bytes(13, 24, 60, pan, tilt);
    EXPECT_EQ(navg->payload, std::vector<std::uint8_t>(expected.begin(), expected.end()));
    const auto* ctyp = item(*m, quicktime::codes::ctyp);
    ASSERT_NE(ctyp, nullptr);
    EXPECT_EQ(ctyp->payload, bytes_of({0x73, 0x74, 0x6E, 0x61}));
    EXPECT_EQ(m->tracks[0].content.samples.sample_count, 24u * 13u);
    auto frames = quicktime_testing::track_samples(output, 0);
    EXPECT_EQ(frames.size(), 24u * 13u);
    // The frames have to arrive byte for byte and in order, since the conversion copies the
    // samples without encoding them again.
    EXPECT_EQ(frames, quicktime_testing::track_samples(temporary, 0));
    // Self-contained: the movie atom first, the data after it, in the output's own file.
    auto bytes = read_bytes(output);
    // The slices below reach byte 28, so the length is asserted first. An atom starts with four
    // bytes of size and then its type; 'moov' at byte 24 therefore means that the 'ftyp' atom
    // takes up the first 20 bytes.
    ASSERT_GT(bytes.size(), 40u);
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), "ftyp");
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 28), "moov");
    EXPECT_EQ(m->tracks[0].content.references.size(), 1u);
    EXPECT_EQ(m->tracks[0].content.references[0].flags & 1, 1u);
}

TEST_F(writer_test, a_movie_without_video_gives_no_output_and_still_beeps) {
    std::string temporary = folder / "linear.mov", output = folder / "ball.mov";
    make_linear_movie(temporary, 3, 60);
    // Turn the video track into a sound track by its handler.
    auto bytes = read_bytes(temporary);
    // The bound keeps the eight-byte comparison inside the file. The new code is as long as the
    // old one, so the sizes and offsets stored in the movie still hold.
    for (std::size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], "mhlrvide", 8) == 0) std::memcpy(&bytes[i + 4], "soun", 4);
    quicktime_testing::write_bytes(temporary, bytes);

    const conversion_outcome outcome = write_object_movie(temporary.c_str(), output.c_str(), 13, 24);
    EXPECT_FALSE(outcome.written());
    EXPECT_EQ(beeps, std::vector<unsigned>{0});
    EXPECT_EQ(outcome.code, paramErr);
    EXPECT_STREQ(outcome.failed_step, "copy_first_video_track");
    // Neither the output nor the intermediate may remain after a failure, although here no earlier
    // output existed.
    EXPECT_FALSE(quicktime::file_exists(output));
    EXPECT_FALSE(quicktime::file_exists(folder / "ball.mot"));
}

// With 5 of 312 frames present the record still says 24 columns and 13 rows, because the grid
// comes from the arguments and not from the number of samples. Bytes 3 and 5 are the low bytes of
// those two fields.
TEST_F(writer_test, a_short_movie_after_a_cancel_names_the_full_grid) {
    std::string temporary = folder / "linear.mov", output = folder / "ball.mov";
    make_linear_movie(temporary, 5, 60);
    ASSERT_TRUE(write_object_movie(temporary.c_str(), output.c_str(), 13, 24).written());
    auto m = quicktime::read_movie_file(output);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->tracks[0].content.samples.sample_count, 5u);
    const auto* navg = item(*m, quicktime::codes::NAVG);
    ASSERT_NE(navg, nullptr);
    EXPECT_EQ(navg->payload[3], 24);
    EXPECT_EQ(navg->payload[5], 13);
}

// The three bytes put there beforehand are no movie, so reading the output successfully proves
// that they were replaced.
TEST_F(writer_test, an_existing_output_is_replaced) {
    std::string temporary = folder / "linear.mov", output = folder / "ball.mov";
    make_linear_movie(temporary, 4, 60);
    quicktime_testing::write_bytes(output, bytes_of({1, 2, 3}));
    ASSERT_TRUE(write_object_movie(temporary.c_str(), output.c_str(), 2, 2).written());
    EXPECT_TRUE(quicktime::read_movie_file(output).ok());
}

TEST_F(writer_test, a_file_with_the_intermediate_name_is_left_alone) {
    std::string temporary = folder / "linear.mov", output = folder / "ball.mov";
    make_linear_movie(temporary, 4, 60);
    quicktime_testing::write_bytes(folder / "ball.mot", bytes_of({7, 7, 7}));
    ASSERT_TRUE(write_object_movie(temporary.c_str(), output.c_str(), 2, 2).written());
    EXPECT_EQ(read_bytes(folder / "ball.mot"), bytes_of({7, 7, 7}));
    EXPECT_TRUE(quicktime::read_movie_file(output).ok());
    // The linear movie, the unrelated file and the output make three. A fourth entry would be an
    // intermediate, made under some other name and not removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);
}

TEST_F(writer_test, an_intermediate_name_that_is_the_output_under_another_name_is_passed_over) {
    std::string temporary = folder / "linear.mov", output = folder / "ball.mov";
    make_linear_movie(temporary, 4, 60);
    quicktime_testing::write_bytes(output, bytes_of({1, 2, 3}));
    // As a file system that ignores case would show "ball.moT" for "ball.mot".
    std::filesystem::create_hard_link(output, folder / "ball.mot");
    ASSERT_TRUE(write_object_movie(temporary.c_str(), output.c_str(), 2, 2).written());
    // The hard link and the output name one file at first. The link still shows the old bytes
    // afterwards, so the output was replaced by a new file; writing into the existing one would
    // have changed both names.
    EXPECT_EQ(read_bytes(folder / "ball.mot"), bytes_of({1, 2, 3}));
    EXPECT_TRUE(quicktime::read_movie_file(output).ok());
}

TEST_F(writer_test, measures_the_frame_duration_of_video_in_its_own_time_units) {
    std::string temporary = folder / "linear.mov", output = folder / "ball.mov";
    // A frame lasts 100 of 1000 units a second. The same tenth of a second is 60 units at the
    // usual scale of 600, so a record that held 60 would show that the movie's own scale was
    // ignored.
    make_linear_movie(temporary, 6, 100, 300, 1000);
    ASSERT_TRUE(write_object_movie(temporary.c_str(), output.c_str(), 2, 3).written());
    auto m = quicktime::read_movie_file(output);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->time_scale, 1000u);
    const auto* navg = item(*m, quicktime::codes::NAVG);
    ASSERT_NE(navg, nullptr);
    EXPECT_EQ(navg->payload[11], 100);
    // Time 300 at 100 a frame is view 3: row 1, column 0, tilt -20.
    float pan, tilt;
    view_angles(300, 100, 3, 2, 1, 0, 360, 90, -20, &pan, &tilt);
    EXPECT_FLOAT_EQ(tilt, -20.0f);
    auto expected = record_bytes(2, 3, 100, pan, tilt);
    EXPECT_EQ(navg->payload, std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

// A conversion that failed at the step named, with code, leaving the output as it was and
// no file but the temporary movie beside it.
void expect_stopped_at(const conversion_outcome& outcome, OSErr code, const char* step, const scratch_folder& folder,
                       const std::vector<unsigned>& beeps) {
    // Expects the caller to have written linear.mov and the three-byte ball.mov beforehand. Those
    // two are the whole folder, so a count of 2 also proves that the intermediate is gone.
    EXPECT_FALSE(outcome.written());
    EXPECT_EQ(outcome.code, code);
    EXPECT_STREQ(outcome.failed_step, step);
    EXPECT_EQ(beeps, std::vector<unsigned>{0});
    EXPECT_EQ(read_bytes(folder / "ball.mov"), bytes_of({1, 2, 3}));
    EXPECT_TRUE(quicktime::file_exists(folder / "linear.mov"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

// One injected failure and the outcome it must lead to. The skip count selects the step where
// several share a kind of call: with creates, skip 1 fails CreateMovieFile and skip 2 fails
// FlattenMovieData.
struct failing_step {
    const char* name;
    system_call call;  // the system call that fails
    base::error::kind kind;
    int skip;          // calls of that kind that succeed first
    OSErr code;
    const char* step;
};

void PrintTo(const failing_step& c, std::ostream* out) { *out << c.name; }

// Takes the folder and beeps from writer_test, which is already a Test, so just the parameter
// interface is added.
class failing_step_test : public writer_test, public ::testing::WithParamInterface<failing_step> {};

TEST_P(failing_step_test, leaves_an_existing_output_and_no_other_file) {
    const failing_step& c = GetParam();
    std::string temporary = folder / "linear.mov", output = folder / "ball.mov";
    make_linear_movie(temporary, 4, 60);
    quicktime_testing::write_bytes(output, bytes_of({1, 2, 3}));
    // Made after the input files are written; otherwise the calls of the set-up would use up the
    // skip count or fail themselves.
    failing_system_layer layer(c.call, c.kind, c.skip);
    const conversion_outcome outcome = write_object_movie(temporary.c_str(), output.c_str(), 2, 2);
    // Proves that the injected failure was reached, so that the test cannot pass on some other
    // error.
    EXPECT_TRUE(layer.failed());
    expect_stopped_at(outcome, c.code, c.step, folder, beeps);
}

using kind = base::error::kind;

// The writer's own reservation of the intermediate's name is the first file it creates, the
// intermediate movie the second, the flatten's output the third.
INSTANTIATE_TEST_SUITE_P(
    steps, failing_step_test,
    ::testing::Values(
        failing_step{"intermediate_not_created", system_call::create, kind::no_space, 1, dskFulErr, "CreateMovieFile"},
        failing_step{"temporary_movie_missing", system_call::open_for_reading, kind::not_found, 0, fnfErr,
                     "OpenMovieFile"},
        failing_step{"temporary_movie_unreadable", system_call::read, kind::io, 0, ioErr, "NewMovieFromFile"},
        failing_step{"no_memory_for_the_record", system_call::reserve_memory, kind::no_memory, 0, memFullErr,
                     "NewPtr"},
        failing_step{"no_memory_for_the_record_item", system_call::reserve_memory, kind::no_memory, 1, memFullErr,
                     "SetUserDataItem"},
        failing_step{"movie_description_not_written", system_call::write, kind::no_space, 0, dskFulErr,
                     "AddMovieResource"},
        failing_step{"output_not_created", system_call::create, kind::no_space, 2, dskFulErr, "FlattenMovieData"},
        failing_step{"frame_data_not_written", system_call::append, kind::no_space, 0, dskFulErr,
                     "FlattenMovieData"}),
    [](const ::testing::TestParamInfo<failing_step>& info) { return std::string(info.param.name); });

TEST_F(writer_test, a_failure_while_copying_the_track_is_the_sticky_error) {
    std::string temporary = folder / "linear.mov", output = folder / "ball.mov";
    make_linear_movie(temporary, 4, 60);
    quicktime_testing::write_bytes(output, bytes_of({1, 2, 3}));
    // The media's one data reference no longer says "in this file" (its flag cleared) and
    // names no other file: its samples cannot be found, and inserting them fails.
    auto bytes = read_bytes(temporary);
    std::size_t references = 0;
    // The loop runs to the end of the file, so the last 'dref' found is the one used.
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], "dref", 4) == 0) references = i;
    ASSERT_GT(references, 0u);
    // Past the type, version and flags, and the count: the entry's size, type, then its flags.
    std::uint8_t& self_contained = bytes[references + 4 + 4 + 4 + 4 + 4 + 3];
    // Checks the offset before anything is changed: 23 bytes past the type lies the lowest byte of
    // the entry's flags, and it has to hold the single flag of a self-contained reference.
    ASSERT_EQ(self_contained, 1);
    self_contained = 0;
    quicktime_testing::write_bytes(temporary, bytes);
    const conversion_outcome outcome = write_object_movie(temporary.c_str(), output.c_str(), 2, 2);
    expect_stopped_at(outcome, couldNotResolveDataRef, "copy_first_video_track", folder, beeps);
}

TEST_F(writer_test, the_second_open_of_the_intermediate_failing_is_reported) {
    std::string temporary = folder / "linear.mov", output = folder / "ball.mov";
    make_linear_movie(temporary, 4, 60);
    // The first open for reading is that of the temporary movie, so skipping one makes the next
    // open fail.
    failing_system_layer layer(system_call::open_for_reading, base::error::kind::io, 1);
    const conversion_outcome outcome = write_object_movie(temporary.c_str(), output.c_str(), 2, 2);
    EXPECT_FALSE(outcome.written());
    EXPECT_EQ(outcome.code, ioErr);
    EXPECT_FALSE(quicktime::file_exists(output));
    EXPECT_FALSE(quicktime::file_exists(folder / "ball.mot"));
}

TEST_F(writer_test, a_path_beyond_the_buffers_is_refused_and_still_beeps) {
    // The file name alone has 304 characters. The output's path is short, so the refusal comes
    // from the temporary movie's path.
    std::string long_path = folder / (std::string(300, 'a') + ".mov");
    const conversion_outcome outcome = write_object_movie(long_path.c_str(), (folder / "ball.mov").c_str(), 2, 2);
    EXPECT_FALSE(outcome.written());
    EXPECT_EQ(outcome.code, paramErr);
    EXPECT_STREQ(outcome.failed_step, "NativePathNameToFSSpec");
    EXPECT_EQ(beeps, std::vector<unsigned>{0});
}

TEST_F(writer_test, a_missing_temporary_movie_gives_file_not_found) {
    std::string output = folder / "ball.mov";
    const conversion_outcome outcome = write_object_movie((folder / "none.mov").c_str(), output.c_str(), 2, 2);
    EXPECT_FALSE(outcome.written());
    EXPECT_EQ(outcome.code, fnfErr);
    EXPECT_STREQ(outcome.failed_step, "OpenMovieFile");
    EXPECT_EQ(beeps, std::vector<unsigned>{0});
    // An empty folder shows that no intermediate stays behind either when the input cannot be
    // opened.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
}

}  // namespace

}  // namespace qtvr
