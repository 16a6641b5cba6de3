/*
 * Tests the writer from outside: ffprobe and ffmpeg read a finished movie back, and the other
 * tests watch the file and the returned errors when a writer is dropped, refused at creation or
 * used after finish. The first test needs both programs and grep on the machine.
 */
#include "quicktime/linear_movie_writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/test_files.h"

namespace quicktime {
namespace {

using quicktime_testing::shell_quoted;
using quicktime_testing::run_command;

// The bytes are a pattern and not a real picture: seed 1 gives 1, 8, 15 and so on, wrapping at
// 256. That is enough because the ffmpeg run copies packets without decoding them.
std::vector<std::uint8_t> frame(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t(seed + i * 7);
    return bytes;
}

// The time scale stays at its default of 600, so the duration of 60 used below is a tenth of a
// second.
linear_movie_format jpeg_format() {
    linear_movie_format format;
    format.codec = make_code("jpeg");
    format.width = 320;
    format.height = 240;
    format.compressor_name = "Photo - JPEG";
    return format;
}

TEST(linear_movie_writer, ffmpeg_reads_every_frame_with_its_size_and_duration) {
    quicktime_testing::scratch_folder folder;
    std::string path = folder / "linear.mov";
    auto writer = linear_movie_writer::create(path, jpeg_format());
    ASSERT_TRUE(writer.ok()) << describe(writer.failure());
    // Three different sizes, so that an exchanged size or sample would show.
    std::vector<std::size_t> sizes = {1000, 2500, 17};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        auto bytes = frame(sizes[i], std::uint8_t(i));
        // A status is empty on success, so ASSERT_FALSE here means that the step worked.
        ASSERT_FALSE(writer->append_sample(bytes.data(), bytes.size(), 60));
    }
    ASSERT_FALSE(writer->finish());

    auto probe = run_command("ffprobe -v quiet -select_streams v:0 -show_entries "
                             "stream=codec_name,codec_tag_string,width,height,nb_frames,time_base -of "
                             "default=noprint_wrappers=1 " + shell_quoted(path));
    ASSERT_EQ(probe.exit_code, 0);
    // ffprobe names the codec mjpeg while the tag stays jpeg as stored; the time base comes from
    // the time scale of 600.
    EXPECT_EQ(probe.output,
              "codec_name=mjpeg\ncodec_tag_string=jpeg\nwidth=320\nheight=240\ntime_base=1/600\nnb_frames=3\n");

    // framemd5 lists stream, dts, pts, duration, size, hash for each packet.
    auto frames = run_command("ffmpeg -v error -i " + shell_quoted(path) + " -map 0:v -c copy -f framemd5 - | grep -v '^#'");
    // grep returns nonzero when it passes no line on, so a movie without packets stops here.
    ASSERT_EQ(frames.exit_code, 0);
    std::istringstream lines(frames.output);
    std::string line;
    std::size_t index = 0;
    while (std::getline(lines, line)) {
        // Stops at a surplus packet before sizes[index] would read past the end.
        ASSERT_LT(index, sizes.size());
        std::istringstream fields(line);
        long stream, dts, pts, duration, size;
        char comma;
        // The char takes up the commas between the numbers; the hash at the end of the line is
        // left unread.
        fields >> stream >> comma >> dts >> comma >> pts >> comma >> duration >> comma >> size;
        EXPECT_EQ(stream, 0);
        // Each frame lasts 60 units, so the three start at 0, 60 and 120.
        EXPECT_EQ(dts, long(index * 60));
        EXPECT_EQ(pts, long(index * 60));
        EXPECT_EQ(duration, 60);
        EXPECT_EQ(size, long(sizes[index]));
        ++index;
    }
    // Catches missing packets, which the loop alone would not notice.
    EXPECT_EQ(index, sizes.size());
}

TEST(linear_movie_writer, a_writer_dropped_before_finish_removes_its_file) {
    quicktime_testing::scratch_folder folder;
    std::string path = folder / "unfinished.mov";
    {
        // The writer lives only in this inner block; its destructor runs at the closing brace,
        // before the last check.
        auto writer = linear_movie_writer::create(path, jpeg_format());
        ASSERT_TRUE(writer.ok());
        auto bytes = frame(100, 1);
        ASSERT_FALSE(writer->append_sample(bytes.data(), bytes.size(), 60));
        // Shows that the file was really there, so that its absence later proves the removal.
        EXPECT_TRUE(file_exists(path));
    }
    EXPECT_FALSE(file_exists(path));
}

TEST(linear_movie_writer, refuses_a_movie_without_size_or_an_uncreatable_file) {
    quicktime_testing::scratch_folder folder;
    linear_movie_format no_size = jpeg_format();
    no_size.width = 0;
    auto refused = linear_movie_writer::create(folder / "a.mov", no_size);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().reason, "a movie needs a size and a time scale");

    auto missing = linear_movie_writer::create(folder / "no/such/folder.mov", jpeg_format());
    ASSERT_FALSE(missing.ok());
    // The kind of error is checked apart from its text, since callers can branch on it.
    EXPECT_EQ(missing.failure().what, error::kind::not_found);
    EXPECT_EQ(describe(missing.failure()), folder / "no/such/folder.mov" + ": cannot create: No such file or directory");
}

TEST(linear_movie_writer, steps_after_finish_are_refused) {
    quicktime_testing::scratch_folder folder;
    auto writer = linear_movie_writer::create(folder / "done.mov", jpeg_format());
    ASSERT_TRUE(writer.ok());
    auto bytes = frame(10, 1);
    ASSERT_FALSE(writer->append_sample(bytes.data(), bytes.size(), 60));
    ASSERT_FALSE(writer->finish(60));
    status again = writer->append_sample(bytes.data(), bytes.size(), 60);
    // Here a filled status is wanted: it carries the error.
    ASSERT_TRUE(again);
    EXPECT_EQ(again->reason, "the movie is no longer open");
    // The refused call must leave the finished movie in place.
    EXPECT_TRUE(file_exists(folder / "done.mov"));
}

}  // namespace
}  // namespace quicktime
