/*
 * Drives the movie sink from outside, through the factory, and judges it by the file on disk. One
 * test finishes a movie and searches its bytes for the encoded frames, one drops the sink before
 * finishing, and one opens a path in a folder that is not there.
 */
#include "host/movie_file_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace host {
namespace {

std::string temporary_path(const char* name) {
    return (::testing::TempDir() + "movie_file_output_" + std::to_string(getpid()) + "_") + name;
}

bool exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(movie_file_output, writes_each_frame_as_one_encoded_sample) {
    std::string path = temporary_path("frames.mov");
    movie_output_settings settings;
    settings.encoding.codec = frame_codec::png;
    auto sink = movie_file_output(settings)(path, 8, 6);
    image_buffer frame(8, 6, {0.5f, 0.25f, 1.0f});
    // The expected bytes come from encoding the same frame with the same settings, so the search
    // below relies on equal input giving equal output.
    std::vector<std::uint8_t> sample = encode_frame(frame, settings.encoding);
    sink->add_frame(frame);
    sink->add_frame(frame);
    sink->finish();
    std::string bytes = contents(path);
    // Both samples lie in the media data, one after the other, and the track names the codec.
    std::string encoded(sample.begin(), sample.end());
    std::size_t first = bytes.find(encoded);
    ASSERT_NE(first, std::string::npos);
    // Searching from one byte past the first match must land exactly one sample length further on,
    // so nothing lies between the two.
    EXPECT_EQ(bytes.find(encoded, first + 1), first + encoded.size());
    EXPECT_NE(bytes.find("png "), std::string::npos);
    EXPECT_NE(bytes.find("moov"), std::string::npos);
    std::remove(path.c_str());
}

TEST(movie_file_output, a_movie_left_unfinished_leaves_no_file) {
    std::string path = temporary_path("dropped.mov");
    {
        auto sink = movie_file_output({})(path, 8, 6);
        sink->add_frame(image_buffer(8, 6));
        // The wrong width is refused in the call itself, before the frame is queued. The sink then
        // goes out of scope without finish.
        EXPECT_THROW(sink->add_frame(image_buffer(9, 6)), host_error);
    }
    EXPECT_FALSE(exists(path));
}

TEST(movie_file_output, a_folder_that_does_not_exist_fails_naming_the_file) {
    std::string path = temporary_path("missing-folder/out.mov");
    try {
        // The factory call alone must throw, with no frame added.
        movie_file_output({})(path, 8, 6);
        FAIL() << "no failure";
    } catch (const host_error& failure) {
        EXPECT_NE(std::string(failure.what()).find(path), std::string::npos) << failure.what();
    }
}

}  // namespace
}  // namespace host
