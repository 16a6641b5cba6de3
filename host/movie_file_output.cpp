#include "host/movie_file_output.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "quicktime/linear_movie_writer.h"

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
        waiting_.push_back(frame);
        ready_.notify_one();
    }

    void finish() override {
        stop();
        if (!failure_.empty()) throw host_error(failure_);
        if (quicktime::status failed = writer_->finish(0)) throw host_error(quicktime::describe(*failed));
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
                std::vector<std::uint8_t> sample = encode_frame(frame, settings_.encoding);
                if (quicktime::status status = writer_->append_sample(sample.data(), sample.size(), settings_.frame_duration))
                    failed = quicktime::describe(*status);
            } catch (const std::exception& error) {
                failed = error.what();
            }
            guard.lock();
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
    bool closing_ = false;
    std::string failure_;
    std::thread encoder_;  // last: it starts once everything above exists
};

}  // namespace

movie_sink_factory movie_file_output(movie_output_settings settings) {
    return [settings](const std::string& path, std::int32_t width, std::int32_t height) -> std::unique_ptr<movie_sink> {
        if (width < 1 || height < 1 || width > 0xffff || height > 0xffff)
            throw host_error(path + ": a movie cannot be " + std::to_string(width) + "x" + std::to_string(height));
        quicktime::linear_movie_format format;
        bool png = settings.encoding.codec == frame_codec::png;
        format.codec = png ? quicktime::make_code("png ") : quicktime::make_code("jpeg");
        format.compressor_name = png ? "PNG" : "Photo - JPEG";
        format.width = std::uint16_t(width);
        format.height = std::uint16_t(height);
        format.time_scale = settings.time_scale;
        auto writer = quicktime::linear_movie_writer::create(path, format);
        if (!writer) throw host_error(quicktime::describe(writer.failure()));
        return std::make_unique<movie_file_sink>(std::move(*writer), settings, width, height);
    };
}

}  // namespace host
