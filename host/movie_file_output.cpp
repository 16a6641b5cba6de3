#include "host/movie_file_output.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "host/movie_file_writing.h"

namespace host {

namespace {

// Frames are encoded and written on a thread of the sink's own while the host renders the
// next view; at most two frames wait. A failure there surfaces at the next frame or at the
// finish.
class movie_file_sink : public movie_sink {
public:
    movie_file_sink(quicktime::linear_movie_writer writer, movie_output_settings settings, std::int32_t width,
                    std::int32_t height)
        : writer_(std::move(writer)), settings_(settings), width_(width), height_(height),
          encoder_([this] { encode_frames(); }) {}

    ~movie_file_sink() override { stop(); }

    void add_frame(const image_buffer& frame) override {
        if (frame.width != width_ || frame.height != height_) throw host_error("frame size differs from the movie's");
        std::unique_lock<std::mutex> guard(lock_);
        room_.wait(guard, [&] { return waiting_.size() < 2 || !failure_.empty(); });
        if (!failure_.empty()) throw host_error(failure_);
        // Frames of the same size come and go: their memory is used again.
        if (spare_.empty()) {
            waiting_.push_back(frame);
        } else {
            waiting_.push_back(std::move(spare_.back()));
            spare_.pop_back();
            waiting_.back().pixels.assign(frame.pixels.begin(), frame.pixels.end());
            waiting_.back().width = frame.width;
            waiting_.back().height = frame.height;
        }
        ready_.notify_one();
    }

    void finish() override {
        stop();
        if (!failure_.empty()) throw host_error(failure_);
        finish_movie_file(*writer_);
    }

private:
    void stop() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            closing_ = true;
        }
        ready_.notify_one();
        if (encoder_.joinable()) encoder_.join();
    }

    void encode_frames() {
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            ready_.wait(guard, [&] { return !waiting_.empty() || closing_; });
            if (waiting_.empty()) return;
            const image_buffer& frame = waiting_.front();
            guard.unlock();
            std::string failed;
            try {
                write_frame(*writer_, frame, settings_);
            } catch (const std::exception& error) {
                failed = error.what();
            }
            guard.lock();
            spare_.push_back(std::move(waiting_.front()));
            waiting_.pop_front();
            if (!failed.empty() && failure_.empty()) failure_ = failed;
            room_.notify_one();
        }
    }

    std::optional<quicktime::linear_movie_writer> writer_;
    movie_output_settings settings_;
    std::int32_t width_, height_;
    std::mutex lock_;
    std::condition_variable ready_, room_;
    std::deque<image_buffer> waiting_;  // the front one is being encoded
    std::vector<image_buffer> spare_;
    bool closing_ = false;
    std::string failure_;
    std::thread encoder_;  // last: it starts once everything above exists
};

}  // namespace

movie_sink_factory movie_file_output(movie_output_settings settings) {
    return [settings](const std::string& path, std::int32_t width, std::int32_t height) -> std::unique_ptr<movie_sink> {
        return std::make_unique<movie_file_sink>(open_movie_file(path, width, height, settings), settings, width, height);
    };
}

}  // namespace host
