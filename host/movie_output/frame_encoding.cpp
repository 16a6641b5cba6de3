/*
 * Turns a frame into sample bytes by handing its 8-bit RGB to the encoder in its codec's record.
 */
#include "host/movie_output/frame_encoding.h"

#include "host/movie_output/codecs.h"

namespace host {

std::vector<std::uint8_t> encode_rgb8(const std::uint8_t* rgb, int width, int height, const frame_encoding& encoding) {
    return record_of(encoding.codec).encode(rgb, width, height, encoding);
}

std::vector<std::uint8_t> encode_frame(const image_buffer& frame, const frame_encoding& encoding) {
    // The temporary bytes live until the full expression ends, so the pointer outlasts the
    // encoding.
    return encode_rgb8(to_rgb8(frame).data(), frame.width, frame.height, encoding);
}

}  // namespace host
