#pragma once
// The host's side of a movie output: where the frames the module adds to a movie go.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/render/image_buffer.h"

namespace host {

// Where the frames of a movie output go.
class movie_sink {
public:
    virtual ~movie_sink() = default;
    // The sink may keep the frame until it has encoded it: the host changes no frame it has
    // handed over, and renders into other memory meanwhile.
    virtual void add_frame(std::shared_ptr<const image_buffer> frame) = 0;
    // Completes the file; a sink destroyed without it leaves no complete movie.
    virtual void finish() = 0;
};
using movie_sink_factory =
    std::function<std::unique_ptr<movie_sink>(const std::string& path, std::int32_t width, std::int32_t height)>;

}  // namespace host
