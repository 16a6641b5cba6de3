#include "host/movie_file_output.h"

#include <optional>

#include "quicktime/linear_movie_writer.h"

namespace host {

namespace {

class movie_file_sink : public movie_sink {
public:
    movie_file_sink(quicktime::linear_movie_writer writer, movie_output_settings settings, std::int32_t width,
                    std::int32_t height)
        : writer_(std::move(writer)), settings_(settings), width_(width), height_(height) {}

    void add_frame(const image_buffer& frame) override {
        if (frame.width != width_ || frame.height != height_) throw host_error("frame size differs from the movie's");
        std::vector<std::uint8_t> sample = encode_frame(frame, settings_.encoding);
        if (quicktime::status failed = writer_->append_sample(sample.data(), sample.size(), settings_.frame_duration))
            throw host_error(quicktime::describe(*failed));
    }
    void finish() override {
        if (quicktime::status failed = writer_->finish(0)) throw host_error(quicktime::describe(*failed));
    }

private:
    std::optional<quicktime::linear_movie_writer> writer_;
    movie_output_settings settings_;
    std::int32_t width_, height_;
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
