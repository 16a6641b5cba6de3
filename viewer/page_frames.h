#pragma once
// A track's frames as a browser shows them: Photo-JPEG and PNG samples byte for byte; frames of
// every other codec decoded by the decoding library (libavcodec), in order (a frame may need
// those before it), and encoded as JPEG, or as PNG where the codec is lossless and the frames
// stay within the budget.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "quicktime/movie.h"

namespace viewer {

struct page_frame {
    const char* type = "image/jpeg";  // or "image/png"
    std::string_view bytes;  // the picture: in the movie's own bytes, or in `encoded`
    std::shared_ptr<const std::string> encoded;  // a picture made here; null for a frame kept as it is
};

struct page_frames {
    std::vector<page_frame> frames;  // in the order they are shown
    bool transcoded = false;
};

// Every frame of a video track whose samples lie in `file`; frames decoded and encoded here beyond
// `budget` bytes in all are refused. Frames kept as they are point into `file`, which must outlive them.
base::result<page_frames> read_page_frames(const quicktime::track& track, const std::vector<std::uint8_t>& file,
                                                std::uint64_t budget);

// libavcodec's name for a QuickTime video codec, e.g. "cinepak (Cinepak)"; empty when it has none.
// Only codecs other than Photo-JPEG and PNG load the decoding library.
std::string decoder_name(quicktime::four_char_code codec);

}  // namespace viewer
