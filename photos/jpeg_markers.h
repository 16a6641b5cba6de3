#pragma once
// A JPEG file's marker segments up to its first scan: how the frame is coded, its size and
// components, and where its Exif metadata lie. Every length is checked against the file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "photos/byte_source.h"

namespace photos {

struct byte_range {
    std::uint64_t offset = 0, size = 0;
};

// A marker segment before the first scan: where its marker stands and its length, both counted.
struct jpeg_segment {
    std::uint8_t marker = 0;
    std::uint64_t offset = 0, size = 0;
};

struct jpeg_header {
    std::uint8_t frame_marker = 0;  // the SOFn marker's second byte: 0xc0 baseline, 0xc2 progressive, ...
    std::uint8_t precision = 0;     // bits a sample
    std::uint16_t width = 0, height = 0;
    std::uint8_t components = 0;
    std::optional<byte_range> exif;  // the TIFF structure of the first Exif APP1 segment
    std::vector<jpeg_segment> segments;  // in file order, from the first after the start of image
    std::uint64_t scan_offset = 0;       // where the first start of scan's marker stands

    // Sequential Huffman coding of 8-bit samples: what every Photo-JPEG decoder reads.
    bool baseline() const { return frame_marker == 0xc0 && precision == 8; }
};

// Reads the segments from the start of image to the first start of scan.
base::result<jpeg_header> read_jpeg_header(const byte_source& source);

// Refuses a JPEG, whole in memory, with more scans than the budget allows (each scan is another
// pass of the decoder over the whole picture: a progressive file of repeated scans takes a
// decoder minutes), counted from the first scan's marker at first_scan to the end of image.
base::status check_jpeg_scans(const std::uint8_t* bytes, std::size_t size, std::uint64_t first_scan,
                              const std::string& path);

}  // namespace photos
