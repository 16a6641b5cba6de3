#include "host/movie_output/movie_file_output.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "host/movie_output/movie_file_writing.h"
#include "host/render/worker_pool.h"
#include "host/host_error.h"

namespace host {

namespace {

// Frames are converted to 8 bits and encoded on the shared workers while the host renders
// the next views, several at once, and their samples written in frame order by whichever
// worker finishes the oldest. At most twice as many frames as encoders wait, and of those at
// most two still in the renderer's pixels, the largest part of the memory: beyond that the
// host's thread encodes a frame itself rather than hand over more. A failure, the first in
// frame order, surfaces at the next frame or at the finish; no frame after it is written.
class movie_file_sink final : public movie_sink {
public:
    movie_file_sink(quicktime::linear_movie_writer writer, movie_output_settings settings, std::int32_t width,
                    std::int32_t height, worker_pool& pool)
        : writer_(std::move(writer)), settings_(settings), width_(width), height_(height), pool_(pool),
          encoders_(settings.encoders > 0 ? settings.encoders : std::max(1, pool.worker_count())),
          window_(2 * std::size_t(encoders_)) {}

    ~movie_file_sink() override {
        std::unique_lock<std::mutex> guard(lock_);
        stopping_ = true;
        changed_.wait(guard, [&] { return running_ == 0; });
    }

    void add_frame(std::shared_ptr<const image_buffer> frame) override {
        if (!frame || frame->width != width_ || frame->height != height_)
            throw host_error("frame size differs from the movie's");
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            if (!failure_.empty()) throw host_error(failure_);
            if (frames_.size() < window_ && unconverted_ < max_unconverted) break;
            if (!encode_next(guard)) changed_.wait(guard);
        }
        pending_frame& pending = frames_.emplace_back();
        pending.pixels = std::move(frame);
        pending.index = next_index_++;
        ++unconverted_;
        if (running_ >= encoders_) return;  // a running encoder takes it next
        ++running_;
        guard.unlock();
        pool_.post([this] { encode_frames(); });
    }

    void finish() override {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return running_ == 0; });
        if (!failure_.empty()) throw host_error(failure_);
        finish_movie_file(*writer_, settings_);
    }

private:
    // A frame from its handing over until its sample is in the file.
    struct pending_frame {
        std::shared_ptr<const image_buffer> pixels;  // given back once converted
        int index = 0;
        bool started = false, encoded = false;
        std::vector<std::uint8_t> sample;
        std::string failure;
    };

    static constexpr int max_unconverted = 2;


    // One encoder: takes the oldest frame not started until none is left.
    void encode_frames() {
        std::unique_lock<std::mutex> guard(lock_);
        while (encode_next(guard)) {
        }
        --running_;
        changed_.notify_all();  // under the lock: the sink may go as soon as it is released
    }

    bool encode_next(std::unique_lock<std::mutex>& guard) {
        if (stopping_ || !failure_.empty()) return false;
        auto next = std::find_if(frames_.begin(), frames_.end(), [](const pending_frame& f) { return !f.started; });
        if (next == frames_.end()) return false;
        // Stays in place: frames leave from the front only once encoded.
        pending_frame& frame = *next;
        frame.started = true;
        std::shared_ptr<const image_buffer> pixels = std::move(frame.pixels);
        const int index = frame.index;
        // The 8-bit buffers go round: fresh memory for each frame would cost page faults and
        // grow every worker's heap.
        std::vector<std::uint8_t> rgb;
        if (!spare_rgb_.empty()) {
            rgb = std::move(spare_rgb_.back());
            spare_rgb_.pop_back();
        }
        guard.unlock();
        std::vector<std::uint8_t> sample;
        std::string failed;
        bool kept = false;
        try {
            kept = settings_.kept_sample && settings_.kept_sample(index, sample);
        } catch (const std::exception& error) {
            failed = error.what();
        }
        try {
            if (kept || !failed.empty()) {
            } else {
            rgb.resize(pixels->pixels.size() * 3);
            to_rgb8(pixels->pixels.data(), pixels->pixels.size(), rgb.data());
            if (settings_.on_frame) settings_.on_frame(index, *pixels);
            }
        } catch (const std::exception& error) {
            failed = error.what();
        }
        pixels.reset();  // the host may render into it again
        guard.lock();
        --unconverted_;
        changed_.notify_all();
        guard.unlock();
        try {
            if (failed.empty() && !kept) sample = encode_rgb8(rgb.data(), width_, height_, settings_.encoding);
        } catch (const std::exception& error) {
            failed = error.what();
        }
        guard.lock();
        spare_rgb_.push_back(std::move(rgb));
        frame.sample = std::move(sample);
        frame.failure = std::move(failed);
        frame.encoded = true;
        write_ready(guard);
        return true;
    }

    // Writes the encoded frames at the front, in order; one thread at a time writes.
    void write_ready(std::unique_lock<std::mutex>& guard) {
        if (writing_) return;  // the thread writing now comes to these frames too
        writing_ = true;
        while (!frames_.empty() && frames_.front().encoded) {
            pending_frame frame = std::move(frames_.front());
            frames_.pop_front();
            if (failure_.empty()) {
                guard.unlock();
                std::string failed = std::move(frame.failure);
                if (failed.empty())
                    if (base::status status =
                            writer_->append_sample(frame.sample.data(), frame.sample.size(), settings_.frame_duration))
                        failed = base::describe(*status);
                guard.lock();
                if (!failed.empty()) failure_ = std::move(failed);
            }
            changed_.notify_all();
        }
        writing_ = false;
    }

    std::optional<quicktime::linear_movie_writer> writer_;
    const movie_output_settings settings_;
    const std::int32_t width_, height_;
    worker_pool& pool_;
    const int encoders_;
    const std::size_t window_;  // frames handed over and not yet written

    std::mutex lock_;
    std::condition_variable changed_;  // a frame converted or written, an encoder ended
    std::deque<pending_frame> frames_;  // in frame order
    std::vector<std::vector<std::uint8_t>> spare_rgb_;
    int running_ = 0;  // encoders posted and not yet ended
    int unconverted_ = 0;  // frames whose pixels the sink still holds
    int next_index_ = 0;
    bool writing_ = false;
    bool stopping_ = false;
    std::string failure_;
};

}  // namespace

movie_sink_factory movie_file_output(movie_output_settings settings) {
    return [settings](const std::string& path, std::int32_t width, std::int32_t height) -> std::unique_ptr<movie_sink> {
        return std::make_unique<movie_file_sink>(open_movie_file(path, width, height, settings), settings, width, height,
                                                 worker_pool::shared());
    };
}

}  // namespace host
