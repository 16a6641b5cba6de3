#pragma once
// The steps of the host's movie output that do not depend on how it schedules them: opening
// the movie file for the settings, and encoding and appending one frame. Failures throw
// host_error naming what failed.
#include <cstdint>
#include <string>

#include "host/render/image_buffer.h"
#include "host/movie_output/movie_output_settings.h"
#include "quicktime/linear_movie_writer.h"

namespace host {

quicktime::linear_movie_writer open_movie_file(const std::string& path, std::int32_t width, std::int32_t height,
                                               const movie_output_settings& settings);
void write_frame(quicktime::linear_movie_writer& writer, const image_buffer& frame,
                 const movie_output_settings& settings);
void finish_movie_file(quicktime::linear_movie_writer& writer, const movie_output_settings& settings);

}  // namespace host
