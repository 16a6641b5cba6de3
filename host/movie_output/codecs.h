#pragma once
// Every codec a movie's frames are written in, one record each: what the command line calls it,
// what the movie file and a browser call it, whether a browser shows its samples as they are, and
// its encoder. A new codec is a row of codecs.cpp and its encoder.
#include <cstdint>
#include <string>
#include <vector>

#include "host/movie_output/frame_encoding.h"
#include "quicktime/four_char_code.h"

namespace host {

struct codec_record {
    frame_codec codec;
    const char* option;              // --codec's value
    quicktime::four_char_code quicktime_code;  // the sample description's data format
    const char* compressor_name;     // the sample description's compressor name
    const char* mime_type;           // a sample's type as a picture file of its own
    bool browsers_decode;            // whether a browser shows a sample as it is
    const char* libavcodec_decoder;  // libavcodec's decoder of the samples, as libavcodec names it
    // The sample of a frame of rgb: width × height × 3 bytes, rows top to bottom.
    std::vector<std::uint8_t> (*encode)(const std::uint8_t* rgb, int width, int height, const frame_encoding& encoding);
};

// Every codec, the default (Photo-JPEG) first.
const std::vector<codec_record>& codecs();
const codec_record& record_of(frame_codec codec);
// The codec --codec names, or nullptr for a name of none.
const codec_record* codec_named(const std::string& option);
// The codec written with a QuickTime data format, or nullptr for one written by none.
const codec_record* codec_with_code(quicktime::four_char_code code);
// The values --codec takes, in the table's order.
std::vector<std::string> codec_options();

}  // namespace host
