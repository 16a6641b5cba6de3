// The movie output where the C++ runtime has no threads (the Windows host): each frame is
// encoded and written on the caller's thread as it comes.
#include "host/movie_output/movie_file_output.h"
#include "host/movie_output/movie_file_writing.h"
#include "host/host_error.h"

namespace host {

namespace {

// Keeps no queue and no lock: all the work of a frame is done inside add_frame, so a failure
// surfaces at the very frame that caused it.
class serial_movie_file_sink : public movie_sink {
public:
    serial_movie_file_sink(quicktime::linear_movie_writer writer, movie_output_settings settings, std::int32_t width,
                           std::int32_t height)
        : writer_(std::move(writer)), settings_(settings), width_(width), height_(height) {}

    void add_frame(std::shared_ptr<const image_buffer> frame) override {
        if (!frame || frame->width != width_ || frame->height != height_)
            throw host_error("frame size differs from the movie's");
        // Taken after the size check and before the work: a refused frame uses up no index, one
        // that fails later does.
        const int index = next_index_++;
        std::vector<std::uint8_t> sample;
        // The function is tested before the call, since an empty std::function throws when called.
        if (settings_.kept_sample && settings_.kept_sample(index, sample)) {
            if (base::status status = writer_.append_sample(sample.data(), sample.size(), settings_.frame_duration))
                throw host_error(base::describe(*status));
            return;
        }
        // Runs ahead of the write, so a frame whose observer throws gets no sample in the file.
        if (settings_.on_frame) settings_.on_frame(index, *frame);
        write_frame(writer_, *frame, settings_);
    }
    void finish() override { finish_movie_file(writer_, settings_); }

private:
    quicktime::linear_movie_writer writer_;
    movie_output_settings settings_;
    std::int32_t width_, height_;
    int next_index_ = 0;
};

}  // namespace

movie_sink_factory movie_file_output(movie_output_settings settings) {
    return [settings](const std::string& path, std::int32_t width, std::int32_t height) -> std::unique_ptr<movie_sink> {
        // The file is opened before the sink exists, so a path that cannot be opened throws from
        // the factory.
        return std::make_unique<serial_movie_file_sink>(open_movie_file(path, width, height, settings), settings, width,
                                                        height);
    };
}

}  // namespace host
