/*
 * Converts a frame to 8-bit RGB and encodes it; any codec but png takes the JPEG path, where
 * jpeg_quality applies.
 */
#include "host/frame_encoding.h"

namespace host {

std::vector<std::uint8_t> encode_frame(const image_buffer& frame, const frame_encoding& encoding) {
    std::vector<std::uint8_t> rgb = to_rgb8(frame);
    return encoding.codec == frame_codec::png ? encode_png(rgb.data(), frame.width, frame.height)
                                              : encode_jpeg(rgb.data(), frame.width, frame.height, encoding.jpeg_quality);
}

}  // namespace host
