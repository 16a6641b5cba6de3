#pragma once
// Frames of the JPEG-based codecs (Photo-JPEG, Motion-JPEG A, OpenDML and Avid JPEG) that a
// browser decodes as they are, so that a page carries them byte for byte rather than re-encoded.
#include <string_view>

#include "quicktime/four_char_code.h"

namespace viewer {

// A codec whose samples may each be one whole JPEG picture.
bool jpeg_based(quicktime::four_char_code codec);

// Whether `sample` is one JPEG picture of width x height that browsers decode: a start-of-image
// marker, Huffman tables of its own, a baseline, extended or progressive Huffman frame of exactly
// that size (a frame of two interlaced fields has half the height), and a scan.
bool browser_decodes_jpeg(std::string_view sample, int width, int height);

}  // namespace viewer
