// Temporary movies made by ffmpeg, by libquicktime and by our forge, converted by the writer,
// read back by ffprobe, ffmpeg and libquicktime.
#include <gtest/gtest.h>
#include <lqt/lqt.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "qtvr/object_movie_writer.h"
#include "qtvr/object_nodes.h"
#include "quicktime/movie_file_reader.h"
#include "quicktime/sample_places.h"
#include "tests/support/atom_forge.h"
#include "tests/support/test_files.h"
#include "tests/readers/libquicktime_angles.h"
#include "win32/stand_in_control.h"

namespace {

using quicktime_testing::run_command;
using quicktime_testing::scratch_folder;
using quicktime_testing::shell_quoted;

// Twelve frames fill the grid exactly. The ffmpeg source below gives the same number, 1.2 seconds
// at 10 frames a second, so a larger grid also needs a longer duration there.
constexpr int rows = 3, columns = 4, frames = rows * columns;

// One case of the parameterized test: how the temporary movie is made and which codec tag the
// object movie must show afterwards.
struct made_movie {
    // Becomes the suffix of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char* name;
    const char* ffmpeg_arguments;  // video and sound options and the muxer's; empty: made by libquicktime
    // Compared with ffprobe's text as it stands, so a tag of three letters keeps its padding
    // space, as in "png ".
    const char* codec_tag;
};

// GoogleTest finds this by argument lookup and prints a failing case by its name instead of
// dumping the struct's bytes.
void PrintTo(const made_movie& m, std::ostream* out) { *out << m.name; }

// Builds the command without running it. Input 0 is the test picture and input 1 the tone, which
// is what 0:v and 1:a in the callers' -map options refer to. The arguments stand after both
// inputs, so they apply to the output; they stay unquoted because the shell has to split them into
// separate options.
std::string ffmpeg_movie(const std::string& path, const char* arguments) {
    std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=10:duration=1.2 -f lavfi -i "
                          "sine=frequency=440:sample_rate=22050:duration=1.2 -frames:v " + std::to_string(frames) + " " +
                          arguments + " " + shell_quoted(path);
    return command;
}

// A Photo-JPEG movie written through libquicktime, from frames that ffmpeg encodes.
void libquicktime_movie(const scratch_folder& folder, const std::string& path) {
    // ffmpeg fills in the number itself and counts from 1, which is why the loop below starts at 1
    // and formats the same two digits.
    std::string pattern = folder / "frame%02d.jpg";
    ASSERT_EQ(run_command("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -frames:v " +
                          std::to_string(frames) + " -c:v mjpeg " + shell_quoted(pattern)).exit_code,
              0);
    quicktime_t* out = quicktime_open(path.c_str(), 0, 1);
    ASSERT_NE(out, nullptr);
    // A writable array, because quicktime_set_video takes the codec name as a plain char pointer.
    char codec[] = "jpeg";
    quicktime_set_video(out, 1, 160, 120, 10.0, codec);
    for (int i = 1; i <= frames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%02d.jpg", i);
        auto bytes = quicktime_testing::read_bytes(folder / name);
        ASSERT_FALSE(bytes.empty());
        // Stores the JPEG bytes as they are, without encoding them again, so each file made by
        // ffmpeg becomes one sample.
        ASSERT_EQ(quicktime_write_frame(out, bytes.data(), std::int64_t(bytes.size()), 0), 0);
    }
    // Closing writes the movie's header; until then the file can't be read back as a movie.
    quicktime_close(out);
}

using readers_testing::libquicktime_degrees;

// Lists one line per video packet. Stream copy hashes the packets as stored rather than decoded
// pictures, and the lines also carry timestamps, durations and sizes, so equal listings mean equal
// timing too. A failure is reported with EXPECT because ASSERT can't be used in a function that
// returns a value.
std::string framemd5(const std::string& path) {
    auto result = run_command("ffmpeg -v error -i " + shell_quoted(path) + " -map 0:v -c copy -f framemd5 -");
    EXPECT_EQ(result.exit_code, 0);
    return result.output;
}

class readers_test : public ::testing::TestWithParam<made_movie> {
protected:
    // The handler is set through a free function and outlives the fixture, so TearDown clears it;
    // GoogleTest runs TearDown even when an ASSERT leaves the test body early.
    void SetUp() override { win32_stand_in::set_beep_handler([](unsigned) {}); }
    void TearDown() override { win32_stand_in::set_beep_handler(nullptr); }
    scratch_folder folder;
};

TEST_P(readers_test, the_object_movie_holds_the_same_frames_and_the_grid) {
    const made_movie& made = GetParam();
    std::string temporary = folder / "linear.mov", output = folder / "object.mov";
    // An empty argument string selects the libquicktime route.
    if (*made.ffmpeg_arguments) {
        ASSERT_EQ(run_command(ffmpeg_movie(temporary, made.ffmpeg_arguments)).exit_code, 0);
    } else {
        libquicktime_movie(folder, temporary);
    }
    const qtvr::conversion_outcome outcome = qtvr::write_object_movie(temporary.c_str(), output.c_str(), rows, columns);
    ASSERT_TRUE(outcome.written()) << outcome.failed_step << " " << outcome.code;

    // ffprobe: one video stream of the same codec and every frame.
    auto probe = run_command("ffprobe -v error -show_entries stream=codec_type,codec_tag_string,nb_frames -of csv=p=0 " +
                             shell_quoted(output));
    ASSERT_EQ(probe.exit_code, 0);
    // The whole output is compared, for example "video,jpeg,12" and a newline, so any further
    // stream that ffprobe lists adds a line and fails the test.
    EXPECT_EQ(probe.output, std::string("video,") + made.codec_tag + "," + std::to_string(frames) + "\n");

    // ffmpeg: the frames byte for byte.
    std::string hashes = framemd5(output);
    EXPECT_EQ(hashes, framemd5(temporary));
    // Two empty listings would also be equal, so at least one comma-separated line is required.
    EXPECT_NE(hashes.find(", "), std::string::npos);

    // libquicktime: an object movie of the grid, its pan and tilt ranges.
    quicktime_t* in = quicktime_open(output.c_str(), 1, 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(lqt_is_qtvr(in), QTVR_OBJ);
    EXPECT_EQ(lqt_qtvr_get_rows(in), rows);
    EXPECT_EQ(lqt_qtvr_get_columns(in), columns);
    float min_pan = 0, max_pan = 0, initial_pan = 0, min_tilt = 0, max_tilt = 0, initial_tilt = 0;
    lqt_qtvr_get_pan(in, &min_pan, &max_pan, &initial_pan);
    lqt_qtvr_get_tilt(in, &min_tilt, &max_tilt, &initial_tilt);
    EXPECT_FLOAT_EQ(min_pan, 0.0f);
    EXPECT_FLOAT_EQ(max_pan, 360.0f);
    EXPECT_FLOAT_EQ(initial_pan, 0.0f);
    // Tilt goes through libquicktime_degrees before it is compared, while pan is compared as
    // returned. The minimum is the larger number here: the range runs from 90 down to -20 and the
    // view starts at 90.
    EXPECT_FLOAT_EQ(libquicktime_degrees(min_tilt), 90.0f);
    EXPECT_FLOAT_EQ(libquicktime_degrees(max_tilt), -20.0f);
    EXPECT_FLOAT_EQ(libquicktime_degrees(initial_tilt), 90.0f);
    EXPECT_EQ(quicktime_video_tracks(in), 1);
    // Holds for the cases with sound as well: the sound track isn't carried over.
    EXPECT_EQ(quicktime_audio_tracks(in), 0);
    EXPECT_EQ(quicktime_video_length(in, 0), frames);
    quicktime_close(in);
}

// The cases vary what the writer has to cope with: two codecs, a sound track beside the video, and
// +faststart, which puts the movie header ahead of the media data.
INSTANTIATE_TEST_SUITE_P(
    movies, readers_test,
    ::testing::Values(
        made_movie{"photo_jpeg", "-map 0:v -c:v mjpeg -tag:v jpeg -video_track_timescale 600 -f mov", "jpeg"},
        made_movie{"photo_jpeg_with_sound", "-map 0:v -map 1:a -c:v mjpeg -tag:v jpeg -c:a pcm_s16le -f mov",
                   "jpeg"},
        made_movie{"photo_jpeg_movie_first", "-map 0:v -c:v mjpeg -tag:v jpeg -movflags +faststart -f mov", "jpeg"},
        made_movie{"png", "-map 0:v -c:v png -f mov", "png "},
        made_movie{"png_with_sound_movie_first",
                   "-map 0:v -map 1:a -c:v png -c:a aac -movflags +faststart -f mov", "png "},
        made_movie{"libquicktime", "", "jpeg"}),
    [](const ::testing::TestParamInfo<made_movie>& info) { return std::string(info.param.name); });

TEST(readers, the_record_frame_duration_is_the_video_frame_duration_beside_sound) {
    win32_stand_in::set_beep_handler([](unsigned) {});
    scratch_folder folder;
    std::string temporary = folder / "linear.mov", output = folder / "object.mov";
    // Sound is mapped first, so the video is the second track; a duration taken from the first
    // track would show up below. At 600 units a second a frame lasts 60, which is 60 * 1000 / 600
    // = 100 in the movie's scale.
    ASSERT_EQ(run_command(ffmpeg_movie(temporary, "-map 1:a -map 0:v -c:v mjpeg -tag:v jpeg -c:a pcm_s16le "
                                                  "-video_track_timescale 600 -f mov")).exit_code,
              0);
    ASSERT_TRUE(qtvr::write_object_movie(temporary.c_str(), output.c_str(), rows, columns).written());
    auto m = quicktime::read_movie_file(output);
    ASSERT_TRUE(m.ok());
    // Ten frames a second: 100 units of the movie's 1000.
    ASSERT_EQ(m->time_scale, 1000u);
    // Without this flag a movie with no NAVG item would pass, since the loop would check nothing.
    bool found = false;
    for (const auto& item : m->items) {
        if (item.type != quicktime::codes::NAVG) continue;
        found = true;
        // The duration is a big-endian 16-bit number, high byte first.
        EXPECT_EQ((item.payload[10] << 8) | item.payload[11], 100);
    }
    EXPECT_TRUE(found);
    win32_stand_in::set_beep_handler(nullptr);
}

// ffprobe's packets of the video stream: where each is, its size and the MD5 of its bytes.
struct probed_packet {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    // Keeps ffprobe's "MD5:" prefix.
    std::string hash;
};

std::vector<probed_packet> probed_packets(const std::string& path) {
    auto result = run_command("ffprobe -v quiet -select_streams v:0 -show_entries packet=pos,size,data_hash "
                              "-show_data_hash MD5 -of csv=p=0 " + shell_quoted(path));
    EXPECT_EQ(result.exit_code, 0);
    std::vector<probed_packet> packets;
    std::istringstream lines(result.output);
    // Fields are read in the order ffprobe prints them, size before position, whatever order the
    // command names them in. A line starting "1048577,39,MD5:" gives size 1048577 and offset 39. A
    // field that isn't a number makes the conversion throw, which fails the test.
    for (std::string size, offset, hash; std::getline(lines, size, ',') && std::getline(lines, offset, ',') &&
                                         std::getline(lines, hash);)
        packets.push_back({std::stoull(offset), std::uint32_t(std::stoul(size)), hash});
    return packets;
}

// The frames hold 1048577, 307200 and 2097157 bytes. The first two touch and form one run; the gap
// makes the third a run of its own.
TEST(readers, each_run_of_frames_keeps_its_place_within_a_page_and_its_bytes) {
    win32_stand_in::set_beep_handler([](unsigned) {});
    scratch_folder folder;
    // The frames start at an odd offset, and the third comes 1001 bytes after the first two.
    const auto forged = quicktime_forge::movie_of_two_runs({(1u << 20) + 1, 300u << 10, (2u << 20) + 5}, 11, 1001);
    const std::string temporary = folder / "linear.mov", output = folder / "object.mov";
    quicktime_testing::write_bytes(temporary, forged.file());
    ASSERT_TRUE(qtvr::write_object_movie(temporary.c_str(), output.c_str(), 1, 3).written());

    // Our reader: the object node's three frames, where they are and what they hold.
    auto source = quicktime::read_movie_file(temporary);
    auto object = quicktime::read_movie_file(output);
    ASSERT_TRUE(source.ok() && object.ok());
    const std::vector<std::uint8_t> bytes = quicktime_testing::read_bytes(output), source_bytes = forged.file();
    auto nodes = qtvr::read_view_nodes(*object, bytes);
    ASSERT_TRUE(nodes.ok()) << base::describe(nodes.failure());
    ASSERT_EQ(nodes->nodes.size(), 1u);
    const qtvr::view_node& node = nodes->nodes[0];
    ASSERT_TRUE(node.grid.has_value());
    ASSERT_EQ(node.sample_count, 3u);
    auto places = quicktime::sample_places(*node.images, bytes.size());
    auto source_places = quicktime::sample_places(source->tracks[0], source_bytes.size());
    ASSERT_TRUE(places.ok() && source_places.ok());
    ASSERT_EQ(places->size(), 3u);
    // Confirms the forged layout that the page check below relies on: 39 is less than 4096, so it
    // is also the place within the page.
    ASSERT_EQ(source_places->at(0).offset, 39u);
    for (std::size_t i = 0; i < 3; ++i) {
        const quicktime::sample_place at = places->at(i), from = source_places->at(i);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(at.offset),
                                            bytes.begin() + std::ptrdiff_t(at.offset + at.size)),
                  std::vector<std::uint8_t>(source_bytes.begin() + std::ptrdiff_t(from.offset),
                                            source_bytes.begin() + std::ptrdiff_t(from.offset + from.size)))
            << "frame " << i + 1;
    }
    // The two runs start where their sources have them within a page; the second frame follows the first.
    EXPECT_EQ(places->at(0).offset % 4096, 39u);
    EXPECT_EQ(places->at(1).offset, places->at(0).offset + places->at(0).size);
    // In the source the third frame starts at 39 + 1048577 + 307200 + 1001 = 1356817, which is
    // 1041 bytes into its page.
    EXPECT_EQ(places->at(2).offset % 4096, source_places->at(2).offset % 4096);

    // libquicktime: the same three frames, byte for byte.
    quicktime_t* in = quicktime_open(output.c_str(), 1, 0);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(quicktime_video_length(in, 0), 3);
    for (long i = 0; i < 3; ++i) {
        const quicktime::sample_place from = source_places->at(std::size_t(i));
        // Must stop the test on a mismatch: the buffer is sized from the source frame, and the
        // read below writes the stored frame's full length into it.
        ASSERT_EQ(quicktime_frame_size(in, i, 0), long(from.size)) << "frame " << i + 1;
        std::vector<unsigned char> frame(from.size);
        // Reads at the current position and moves on by one frame, so the loop has to go through
        // the frames in order.
        EXPECT_EQ(quicktime_read_frame(in, frame.data(), 0), long(from.size)) << "frame " << i + 1;
        EXPECT_EQ(frame, std::vector<unsigned char>(source_bytes.begin() + std::ptrdiff_t(from.offset),
                                                    source_bytes.begin() + std::ptrdiff_t(from.offset + from.size)))
            << "frame " << i + 1;
    }
    quicktime_close(in);

    // ffprobe: the same packets at those places, their bytes the source's.
    const std::vector<probed_packet> probed = probed_packets(output), probed_source = probed_packets(temporary);
    ASSERT_EQ(probed.size(), 3u);
    ASSERT_EQ(probed_source.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(probed[i].offset, places->at(i).offset) << "frame " << i + 1;
        EXPECT_EQ(probed[i].size, places->at(i).size) << "frame " << i + 1;
        // Checks the source places against a second reader, since the byte comparisons above took
        // them from our own.
        EXPECT_EQ(probed_source[i].offset, source_places->at(i).offset) << "frame " << i + 1;
        EXPECT_EQ(probed[i].hash, probed_source[i].hash) << "frame " << i + 1;
        // Two empty hashes would also match, so each must begin with the prefix; rfind from
        // position 0 looks only at the start.
        EXPECT_EQ(probed[i].hash.rfind("MD5:", 0), 0u) << "frame " << i + 1;
    }
    win32_stand_in::set_beep_handler(nullptr);
}

}  // namespace
