/*
 * Decides whether a movie sample can go to a browser unchanged as a JPEG picture. One test looks
 * at the codec code alone; the other walks the sample's marker segments from the start-of-image
 * marker to the scan, noting Huffman tables and a single frame header of the wanted size. No
 * picture data is decoded: the answer is given when the scan marker is reached.
 */
#include "viewer/jpeg_frames.h"

#include <cstdint>

namespace viewer {
namespace {

using quicktime::make_code;

constexpr std::uint8_t start_of_image = 0xd8, define_huffman = 0xc4, start_of_scan = 0xda;

unsigned byte_at(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

unsigned be16_at(std::string_view bytes, std::size_t at) { return byte_at(bytes, at) << 8 | byte_at(bytes, at + 1); }

// The start-of-frame markers of Huffman coding that browsers' decoders take: baseline, extended, progressive.
bool decodable_frame(unsigned marker) { return marker == 0xc0 || marker == 0xc1 || marker == 0xc2; }

// The range also holds three markers that open no frame: Huffman tables, a reserved code and
// arithmetic coding conditions.
bool start_of_frame(unsigned marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != define_huffman && marker != 0xc8 && marker != 0xcc;
}

}  // namespace

bool jpeg_based(quicktime::four_char_code codec) {
    return codec == make_code("jpeg") || codec == make_code("mjpa") || codec == make_code("dmb1") ||
           codec == make_code("AVDJ") || codec == make_code("MJPG") || codec == make_code("mjpg");
}

bool browser_decodes_jpeg(std::string_view sample, int width, int height) {
    if (sample.size() < 4 || byte_at(sample, 0) != 0xff || byte_at(sample, 1) != start_of_image) return false;
    bool huffman = false, frame = false;
    std::size_t at = 2;
    // Marker segments up to the scan: each a marker, then a length that counts itself.
    while (at + 4 <= sample.size()) {
        if (byte_at(sample, at) != 0xff) return false;
        const unsigned marker = byte_at(sample, at + 1);
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        const std::size_t length = be16_at(sample, at + 2);
        // The length leaves out the two marker bytes, hence the extra 2. The loop's condition
        // keeps the subtraction from wrapping.
        if (length < 2 || length > sample.size() - at - 2) return false;
        if (marker == start_of_scan) return huffman && frame;
        if (marker == define_huffman) huffman = true;
        if (start_of_frame(marker)) {
            if (frame || !decodable_frame(marker) || length < 8) return false;
            // Marker, length and one precision byte come first, which puts the height at 5 and the
            // width at 7.
            frame = int(be16_at(sample, at + 5)) == height && int(be16_at(sample, at + 7)) == width;
            if (!frame) return false;
        }
        at += 2 + length;
    }
    return false;
}

}  // namespace viewer
