/*
 * Opens the movie, appends encoded frames and finishes the file, turning each status the writer
 * returns into a host_error, so that callers deal with exceptions alone; samples go in frame order
 * and finishing comes last.
 */
#include "host/movie_output/movie_file_writing.h"
#include "host/host_error.h"
#include "host/movie_output/codecs.h"

#include <vector>

namespace host {

quicktime::linear_movie_writer open_movie_file(const std::string& path, std::int32_t width, std::int32_t height,
                                               const movie_output_settings& settings) {
    // The format takes 16-bit sizes: 65536 would be cast to 0 below, so it is refused here, before
    // the file is created.
    if (width < 1 || height < 1 || width > 0xffff || height > 0xffff)
        throw host_error(path + ": a movie cannot be " + std::to_string(width) + "x" + std::to_string(height));
    quicktime::linear_movie_format format;
    const codec_record& codec = record_of(settings.encoding.codec);
    format.codec = codec.quicktime_code;
    format.compressor_name = codec.compressor_name;
    format.width = std::uint16_t(width);
    format.height = std::uint16_t(height);
    format.time_scale = settings.time_scale;
    auto writer = quicktime::linear_movie_writer::create(path, format);
    if (!writer) throw host_error(base::describe(writer.failure()));
    return std::move(*writer);
}

void write_frame(quicktime::linear_movie_writer& writer, const image_buffer& frame,
                 const movie_output_settings& settings) {
    std::vector<std::uint8_t> sample = encode_frame(frame, settings.encoding);
    if (base::status failed = writer.append_sample(sample.data(), sample.size(), settings.frame_duration))
        throw host_error(base::describe(*failed));
}

void finish_movie_file(quicktime::linear_movie_writer& writer, const movie_output_settings& settings) {
    // Needs the final sample count, so it runs after the last append: opening frame 5 of 10 at 60
    // units each starts at 300, while 5 of 5 lies past the end and gives 0.
    const std::uint32_t opening =
            settings.opening_frame < writer.sample_count() ? settings.opening_frame * settings.frame_duration : 0;
    if (base::status failed = writer.finish(opening)) throw host_error(base::describe(*failed));
}

}  // namespace host
