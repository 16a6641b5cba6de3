#pragma once
// Pictures made by the tests themselves: JPEG and PNG files from our encoders, an Exif block
// with an orientation, PNG chunks, so that each fixture is the same on every machine.
#include <cstdint>
#include <string>
#include <vector>

#include "host/movie_output/frame_encoding.h"
#include "tests/support/atom_forge.h"

namespace photos_forge {

using bytes = std::vector<std::uint8_t>;
using quicktime_forge::be16;
using quicktime_forge::be32;
using quicktime_forge::cat;
using quicktime_forge::text;

// A smooth gradient, different for each seed, with a red marker of 4 x 4 pixels at the top left.
inline bytes gradient_rgb(int width, int height, int seed = 0) {
    bytes rgb(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
            const bool marker = x < 4 && y < 4;
            p[0] = marker ? 255 : std::uint8_t((x * 255 / width + seed * 37) & 0xff);
            p[1] = marker ? 0 : std::uint8_t(y * 255 / height);
            p[2] = marker ? 0 : std::uint8_t(((x + y) * 127 / (width + height) + seed * 11) & 0xff);
        }
    return rgb;
}

inline bytes baseline_jpeg(int width, int height, int seed = 0, int quality = 90) {
    return host::encode_jpeg(gradient_rgb(width, height, seed).data(), width, height, quality);
}

inline bytes png_file(int width, int height, int seed = 0) {
    return host::encode_png(gradient_rgb(width, height, seed).data(), width, height);
}

// The TIFF structure of an Exif block whose first directory holds one orientation entry.
inline bytes exif_tiff(int orientation, bool little_endian) {
    auto u16 = [&](std::uint16_t v) { return little_endian ? bytes{std::uint8_t(v), std::uint8_t(v >> 8)} : be16(v); };
    auto u32 = [&](std::uint32_t v) {
        return little_endian ? bytes{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}
                             : be32(v);
    };
    return cat({text(little_endian ? "II" : "MM"), u16(42), u32(8), u16(1), u16(0x0112), u16(3), u32(1),
                u16(std::uint16_t(orientation)), u16(0), u32(0)});
}

// The TIFF structure of a camera's Exif block (big-endian): an orientation, the camera's serial
// number, and a GPS directory with where it was shot, "N 48", the things a published picture must not carry.
inline bytes camera_exif_tiff(int orientation) {
    // Header, then IFD0 of three entries at 8, the serial's text at 50, the GPS directory at 60.
    const bytes serial = text("SN-7741902");
    return cat({text("MM"), be16(42), be32(8), be16(3),                                       //
                be16(0x0112), be16(3), be32(1), be16(std::uint16_t(orientation)), be16(0),    // orientation
                be16(0xa431), be16(2), be32(std::uint32_t(serial.size())), be32(50),          // body serial number
                be16(0x8825), be16(4), be32(1), be32(60),                                     // GPS directory
                be32(0), serial,                                                              //
                be16(1), be16(0x0001), be16(2), be32(4), text("N48"), bytes{0}, be32(0)});    // latitude "N48"
}

// The TIFF structure of an Exif block (big-endian) that says when the photo was taken:
// DateTimeOriginal ("2026:11:02 14:03:27", 19 characters) and SubSecTimeOriginal (at most 3 digits).
inline bytes timed_exif_tiff(const std::string& time, const std::string& subseconds) {
    bytes sub = text(subseconds);
    sub.resize(4, 0);
    return cat({text("MM"), be16(42), be32(8),                                                  // header
                be16(1), be16(0x8769), be16(4), be32(1), be32(26), be32(0),                     // IFD0 at 8
                be16(2), be16(0x9003), be16(2), be32(20), be32(56),                             // Exif IFD at 26
                be16(0x9291), be16(2), be32(std::uint32_t(subseconds.size() + 1)), sub, be32(0),  //
                text(time), bytes{0}});                                                         // at 56
}

// The JPEG with a segment of `marker` holding payload right after its start of image.
inline bytes with_segment(const bytes& jpeg, std::uint8_t marker, const bytes& payload) {
    const bytes segment = cat({bytes{0xff, marker}, be16(std::uint16_t(payload.size() + 2)), payload});
    bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The JPEG with an APP1 Exif segment holding tiff right after its start of image.
inline bytes with_exif(const bytes& jpeg, const bytes& tiff) {
    const bytes payload = cat({text("Exif"), bytes{0, 0}, tiff});
    const bytes segment = cat({bytes{0xff, 0xe1}, be16(std::uint16_t(payload.size() + 2)), payload});
    bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A PNG chunk with a CRC field of zeros (the parsers here do not check it).
inline bytes png_chunk(const char* type, const bytes& data) {
    return cat({be32(std::uint32_t(data.size())), text(type), data, be32(0)});
}
inline bytes png_signature() { return bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}; }
inline bytes png_ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour_type) {
    return png_chunk("IHDR", cat({be32(width), be32(height), bytes{depth, colour_type, 0, 0, 0}}));
}

// A grey progressive JPEG of side x side pixels (a multiple of 1024) that takes long to decode and
// little to store: a DC scan of zeros, then `scans` repeats of the same AC scan, each only runs of
// empty blocks, every one another pass over all the blocks. A decoder takes such repeats as they come.
inline bytes slow_progressive_jpeg(std::uint16_t side, int scans) {
    const std::uint32_t blocks = std::uint32_t(side / 8) * (side / 8);
    bytes quantization = {0};
    quantization.resize(65, 1);
    // One code of one bit in each table: DC difference 0, and a run of 2^14 empty blocks (EOB14).
    bytes huffman = {0x00, 1};
    huffman.resize(17, 0);
    huffman.push_back(0x00);
    bytes ac = {0x10, 1};
    ac.resize(17, 0);
    ac.push_back(0xe0);
    huffman.insert(huffman.end(), ac.begin(), ac.end());
    const auto segment = [](std::uint8_t marker, const bytes& payload) {
        return cat({bytes{0xff, marker}, be16(std::uint16_t(payload.size() + 2)), payload});
    };
    const auto scan = [&](std::uint8_t start, std::uint8_t end) {
        return segment(0xda, bytes{1, 1, 0x00, start, end, 0x00});
    };
    bytes out = cat({bytes{0xff, 0xd8}, segment(0xdb, quantization),
                     segment(0xc2, cat({bytes{8}, be16(side), be16(side), bytes{1, 1, 0x11, 0}})), segment(0xc4, huffman),
                     scan(0, 0), bytes(blocks / 8, 0)});  // a 0 bit a block
    // Each run: its code 0, and 14 bits of 0 beyond 2^14; the last byte filled up with 1 bits.
    const std::uint32_t bits = (blocks / 16384) * 15;
    bytes runs((bits + 7) / 8, 0);
    if (bits % 8) runs.back() = std::uint8_t((1u << (8 - bits % 8)) - 1);
    const bytes repeat = cat({scan(1, 63), runs});
    for (int i = 0; i < scans; ++i) out.insert(out.end(), repeat.begin(), repeat.end());
    return cat({out, bytes{0xff, 0xd9}});
}

}  // namespace photos_forge
