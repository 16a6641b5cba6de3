/*
 * Drives the movie output through its factory, add_frame and finish, and judges it mostly by the
 * file left on disk. Numbered synthetic frames are also encoded on the test's own thread, and
 * those bytes are the reference for order and content. Observers and a custom deleter count calls,
 * threads and the pixels held while the sink works. The parameterized suites repeat the order and
 * failure checks over codecs and encoder counts, with a lowered file size limit acting as the full
 * disk.
 */
#include "host/movie_output/movie_file_output.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <tuple>
#include <mutex>
#include <ostream>

#include "host/render/worker_pool.h"
#include "host/host_error.h"
#include "quicktime/movie_file_reader.h"

namespace host {
namespace {

// The process id keeps test runs going on at the same time from writing to each other's files.
std::string temporary_path(const std::string& name) {
    return ::testing::TempDir() + "movie_file_output_" + std::to_string(getpid()) + "_" + name;
}

bool exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The media data start after an 8-byte 'wide' atom and the 8-byte 'mdat' header.
constexpr std::size_t first_sample = 16;

// Frames that differ from one another, so that one out of its place shows.
std::vector<std::shared_ptr<const image_buffer>> numbered_frames(int count, int width, int height) {
    std::vector<std::shared_ptr<const image_buffer>> frames;
    for (int k = 0; k < count; ++k) {
        auto frame = std::make_shared<image_buffer>(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The sine is shifted and scaled into 0 to 1, and its phase moves by 0.7 per frame
                // to tell frames apart. The third channel alone would not: it is 0 for frame 0 and
                // again for frame 7.
                float wave = 0.5f + 0.5f * std::sin(0.3f * float(x) + 0.7f * float(k));
                frame->at(x, y) = {wave, float(y) / float(height), float(k % 7) / 6.0f};
            }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The samples that the frames in [first, end) encode to, one after another.
std::string samples(const std::vector<std::shared_ptr<const image_buffer>>& frames, std::size_t first, std::size_t end,
                    const frame_encoding& encoding) {
    std::string bytes;
    for (std::size_t k = first; k < end; ++k) {
        // Encoded one by one on the calling thread, so the order is that of the frames.
        std::vector<std::uint8_t> sample = encode_frame(*frames[k], encoding);
        bytes.append(sample.begin(), sample.end());
    }
    return bytes;
}

TEST(movie_file_output, writes_each_frame_as_one_encoded_sample) {
    std::string path = temporary_path("frames.mov");
    movie_output_settings settings;
    settings.encoding.codec = frame_codec::png;
    auto sink = movie_file_output(settings)(path, 8, 6);
    auto frame = std::make_shared<image_buffer>(8, 6, host_pixel{0.5f, 0.25f, 1.0f});
    std::vector<std::uint8_t> sample = encode_frame(*frame, settings.encoding);
    sink->add_frame(frame);
    sink->add_frame(frame);
    sink->finish();
    std::string bytes = contents(path);
    // Both samples lie in the media data, one after the other, and the track names the codec.
    std::string encoded(sample.begin(), sample.end());
    std::size_t first = bytes.find(encoded);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(bytes.find(encoded, first + 1), first + encoded.size());
    EXPECT_NE(bytes.find("png "), std::string::npos);
    EXPECT_NE(bytes.find("moov"), std::string::npos);
    std::remove(path.c_str());
}

// An object movie opens where the movie's current time is: at the opening frame, or at the first
// when the capture stopped before it.
TEST(movie_file_output, the_current_time_shows_the_opening_frame_once_it_was_written) {
    // Opening frame 2 of 3, at the default 60 units a frame, is 2 * 60 = 120. Opening frame 3 of 3
    // is already past the last index, 2, and falls back to 0, as 40 of 1 does.
    for (const auto& [opening, frames, current_time] :
         {std::tuple{2u, 3, 120u}, std::tuple{0u, 3, 0u}, std::tuple{3u, 3, 0u}, std::tuple{40u, 1, 0u}}) {
        std::string path = temporary_path("opening.mov");
        movie_output_settings settings;
        settings.opening_frame = opening;
        auto sink = movie_file_output(settings)(path, 8, 6);
        for (int k = 0; k < frames; ++k) sink->add_frame(std::make_shared<image_buffer>(8, 6));
        sink->finish();
        auto movie = quicktime::read_movie_file(path);
        ASSERT_TRUE(movie.ok()) << opening;
        EXPECT_EQ(movie->current_time, current_time) << opening << " of " << frames;
        std::remove(path.c_str());
    }
}

TEST(movie_file_output, a_movie_left_unfinished_leaves_no_file) {
    std::string path = temporary_path("dropped.mov");
    {
        auto sink = movie_file_output({})(path, 8, 6);
        sink->add_frame(std::make_shared<image_buffer>(8, 6));
        // One pixel too wide, so it is refused before it is queued. The block then ends without
        // finish, which is the case under test.
        EXPECT_THROW(sink->add_frame(std::make_shared<image_buffer>(9, 6)), host_error);
    }
    EXPECT_FALSE(exists(path));
}

TEST(movie_file_output, a_folder_that_does_not_exist_fails_naming_the_file) {
    std::string path = temporary_path("missing-folder/out.mov");
    try {
        // Opening happens inside the factory call, so the failure comes before there is a sink or
        // a frame.
        movie_file_output({})(path, 8, 6);
        FAIL() << "no failure";
    } catch (const host_error& failure) {
        EXPECT_NE(std::string(failure.what()).find(path), std::string::npos) << failure.what();
    }
}

TEST(movie_file_output, holds_two_frames_of_pixels_at_most_and_gives_every_one_back) {
    std::atomic<int> held{0}, most{0};
    std::string path = temporary_path("window.mov");
    movie_output_settings settings;
    settings.encoding.codec = frame_codec::png;  // slow enough to fall behind the frames
    settings.encoders = 4;
    auto sink = movie_file_output(settings)(path, 160, 120);
    for (const auto& frame : numbered_frames(40, 160, 120)) {
        int now = ++held;
        // Raises the maximum without a lock: a failed exchange loads the current value into seen,
        // and the loop ends once that is no longer below now.
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // The copy's deleter runs when the last reference goes, which is how the test learns that
        // the sink has let go of the pixels.
        sink->add_frame(std::shared_ptr<const image_buffer>(new image_buffer(*frame), [&](const image_buffer* done) {
            --held;
            delete done;
        }));
    }
    sink->finish();
    // Checked while the sink still exists: the pixels must be given back by the work itself, not
    // by the destructor.
    EXPECT_EQ(held.load(), 0);
    // Two in the sink at most, whatever its encoders, and the one that add_frame is taking.
    EXPECT_LE(most.load(), 3);
    std::remove(path.c_str());
}

TEST(movie_file_output, shows_every_frame_with_its_index_to_the_observer) {
    const auto frames = numbered_frames(20, 24, 16);
    std::mutex lock;
    std::vector<int> seen(frames.size(), 0);
    // Elements of a vector<bool> may share a byte, so even writes to different frames would race
    // without the lock.
    std::vector<bool> matches(frames.size(), false);
    std::string path = temporary_path("observed.mov");
    movie_output_settings settings;
    settings.encoders = 4;
    settings.on_frame = [&](int index, const image_buffer& frame) {
        std::lock_guard<std::mutex> guard(lock);
        ASSERT_TRUE(index >= 0 && index < int(frames.size())) << index;
        ++seen[index];
        matches[index] = to_rgb8(frame) == to_rgb8(*frames[index]);
    };
    auto sink = movie_file_output(settings)(path, 24, 16);
    for (const auto& frame : frames) sink->add_frame(frame);
    sink->finish();
    std::remove(path.c_str());
    for (std::size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(seen[k], 1) << "frame " << k;
        EXPECT_TRUE(matches[k]) << "frame " << k;
    }
}

int thread_count() {
    int count = 0;
    // Linux lists one directory per thread here; the names starting with a dot are the folder
    // itself and its parent. The count is 0 if the folder cannot be opened.
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

TEST(movie_file_output, encodes_on_the_renderers_workers_with_no_threads_of_its_own) {
    worker_pool::shared();  // started before counting
    const int threads = thread_count();
    std::atomic<int> most{0};
    std::string path = temporary_path("threads.mov");
    movie_output_settings settings;
    settings.on_frame = [&](int, const image_buffer&) {
        // Counted from inside the callback, while frames are being encoded, when a thread started
        // for the purpose would be there to see.
        for (int now = thread_count(), seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
    };
    auto sink = movie_file_output(settings)(path, 64, 48);
    for (const auto& frame : numbered_frames(30, 64, 48)) sink->add_frame(frame);
    sink->finish();
    std::remove(path.c_str());
    EXPECT_EQ(most.load(), threads);
}

struct encoding_case {
    const char* name;
    frame_encoding encoding;
};

void PrintTo(const encoding_case& c, std::ostream* out) { *out << c.name; }
// Becomes part of the test's name, so the names may hold only letters, digits and underscores.
std::string case_name(const ::testing::TestParamInfo<encoding_case>& info) { return info.param.name; }

class movie_file_output_encodings : public ::testing::TestWithParam<encoding_case> {};

TEST_P(movie_file_output_encodings, the_file_is_the_same_with_one_encoder_and_with_many) {
    const auto frames = numbered_frames(30, 40, 30);
    const std::string expected = samples(frames, 0, frames.size(), GetParam().encoding);
    std::string with_one;
    // One encoder has to come first: its file is what the other two are compared with.
    for (int encoders : {1, 3, 8}) {
        SCOPED_TRACE(std::to_string(encoders) + " encoders");
        std::string path = temporary_path(std::string(GetParam().name) + std::to_string(encoders) + ".mov");
        movie_output_settings settings;
        settings.encoding = GetParam().encoding;
        settings.encoders = encoders;
        auto sink = movie_file_output(settings)(path, 40, 30);
        for (const auto& frame : frames) sink->add_frame(frame);
        sink->finish();
        std::string bytes = contents(path);
        std::remove(path.c_str());
        // Checked against the reference as well, since files that agree with each other could all
        // have the frames in the same wrong order.
        EXPECT_EQ(bytes.substr(first_sample, expected.size()), expected) << "the samples in frame order";
        if (encoders == 1)
            with_one = bytes;
        else
            EXPECT_EQ(bytes, with_one);
    }
}

// Writes past `bytes` into any file of this process fail as on a full disk, while it lasts.
class file_size_limit {
public:
    explicit file_size_limit(std::size_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The write then fails with EFBIG rather than the signal ending the process.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        // Only the soft limit goes down. A process may raise it again up to the hard limit without
        // privileges, which the destructor depends on.
        limited.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~file_size_limit() {
        // The limit is lifted before the old signal handling returns, the reverse of the
        // constructor, so that at no moment can SIGXFSZ end the process under the lowered limit.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

struct failure_case {
    const char* name;
    frame_encoding encoding;
    int encoders;
};

void PrintTo(const failure_case& c, std::ostream* out) { *out << c.name; }
std::string failure_case_name(const ::testing::TestParamInfo<failure_case>& info) { return info.param.name; }

class movie_file_output_failures : public ::testing::TestWithParam<failure_case> {};

TEST_P(movie_file_output_failures, a_write_that_fails_ends_the_movie_with_the_files_error_after_every_frame_before_it) {
    const auto frames = numbered_frames(24, 40, 30);
    const std::size_t failing = 9;
    const std::string before = samples(frames, 0, failing, GetParam().encoding);
    const std::size_t failing_size = samples(frames, failing, failing + 1, GetParam().encoding).size();
    std::string path = temporary_path(std::string("full_") + GetParam().name + ".mov");
    std::string kept = path + ".kept";
    // A file left here by an earlier run would make link fail, as it does not replace an existing
    // name.
    std::remove(kept.c_str());
    movie_output_settings settings;
    settings.encoding = GetParam().encoding;
    settings.encoders = GetParam().encoders;
    auto sink = movie_file_output(settings)(path, 40, 30);
    // A second name keeps the bytes after the movie output has removed its file.
    ASSERT_EQ(link(path.c_str(), kept.c_str()), 0) << std::strerror(errno);
    std::string failure;
    {
        // Ends halfway through the failing sample: with 9000 bytes before it and 1000 in it, the
        // limit is 16 + 9000 + 500 = 9516. Scoped so that the checks below run without it.
        file_size_limit full(first_sample + before.size() + failing_size / 2);
        try {
            // The error may come out of a later add_frame or of finish, depending on how far the
            // encoders are, so both are in the try.
            for (const auto& frame : frames) sink->add_frame(frame);
            sink->finish();
        } catch (const host_error& error) {
            failure = error.what();
        }
        // Destroyed while the limit still holds: encoders still running are waited for here, so
        // none is left to write once it is lifted.
        sink.reset();
    }
    EXPECT_EQ(failure, path + ": cannot write: " + std::strerror(EFBIG));
    EXPECT_FALSE(exists(path));
    std::string bytes = contents(kept);
    std::remove(kept.c_str());
    EXPECT_EQ(bytes.substr(first_sample, before.size()), before) << "the frames before the failing one";
    EXPECT_EQ(bytes.size(), first_sample + before.size() + failing_size / 2) << "nothing after it";
}

const frame_encoding png{frame_codec::png, 0}, jpeg_75{frame_codec::jpeg, 75};

INSTANTIATE_TEST_SUITE_P(movies, movie_file_output_encodings,
                         ::testing::Values(encoding_case{"png", png}, encoding_case{"jpeg_quality_75", jpeg_75}),
                         case_name);

// With six encoders, frames after the failing one may be encoded already when the write fails,
// which tests that they are dropped.
INSTANTIATE_TEST_SUITE_P(movies, movie_file_output_failures,
                         ::testing::Values(failure_case{"png_one_encoder", png, 1},
                                           failure_case{"png_six_encoders", png, 6},
                                           failure_case{"jpeg_one_encoder", jpeg_75, 1},
                                           failure_case{"jpeg_six_encoders", jpeg_75, 6}),
                         failure_case_name);

}  // namespace
}  // namespace host
