#pragma once
// Encodes a rendered frame as one movie sample: Photo-JPEG (libjpeg-turbo) or PNG (libpng).
#include <cstdint>
#include <vector>

#include "host/render/image_buffer.h"

namespace host {

enum class frame_codec { jpeg, png };

struct frame_encoding {
    frame_codec codec = frame_codec::jpeg;
    int jpeg_quality = 90;  // 1..100
};

// The sample bytes of one frame; throws host_error when the encoder fails.
std::vector<std::uint8_t> encode_frame(const image_buffer& frame, const frame_encoding& encoding);
// rgb: width × height × 3 bytes, rows top to bottom.
std::vector<std::uint8_t> encode_rgb8(const std::uint8_t* rgb, int width, int height, const frame_encoding& encoding);
std::vector<std::uint8_t> encode_jpeg(const std::uint8_t* rgb, int width, int height, int quality);
std::vector<std::uint8_t> encode_png(const std::uint8_t* rgb, int width, int height);

}  // namespace host
