/*
 * Reads PNG files chunk by chunk, a chunk being a big-endian length, a type, the data and a CRC.
 * One walk goes through a byte source, validates the header fields and follows the lengths to
 * IEND, refusing a bad file with the offset of the fault; it skips over chunk data and computes no
 * CRC. The other two functions work on a file already in memory: one copies it without its text
 * chunks, the other inflates the colour profile stored ahead of the pixels. They share no state,
 * and both check the lengths again as they go.
 */
#include "photos/png_chunks.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <zlib.h>

#include "budgets/budgets.h"

namespace photos {

namespace {

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t largest_chunk = 0x7fffffff;  // the format's own bound on a length

// The casts come before the shifts because a byte promoted to int would overflow at << 24 from
// 0x80 up. The caller must have four readable bytes: 00 00 00 0d gives 13.
std::uint32_t big_endian_32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// The bit depths each colour type allows.
bool valid_depth(std::uint8_t colour_type, std::uint8_t depth) {
    switch (colour_type) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2: case 4: case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

}  // namespace

base::result<png_header> read_png_header(const byte_source& source) {
    // Signature, then IHDR's length and type, then its 13 data bytes: 33 in all. IHDR's CRC is
    // left to the walk below, which starts again at offset 8 and requires it to fit in the file.
    std::uint8_t start[8 + 8 + 13];
    if (source.size < sizeof start || source.read_exactly(0, start, sizeof start) ||
        std::memcmp(start, signature, sizeof signature) != 0)
        return source.invalid("not a PNG file", 0);
    if (big_endian_32(start + 8) != 13 || std::memcmp(start + 12, "IHDR", 4) != 0)
        return source.invalid("the first chunk is not a 13-byte IHDR", 8);
    // In file offsets, width is at 16, height at 20, depth at 24, colour type at 25, and
    // compression, filter and interlace at 26 to 28. The errors below report these offsets.
    const std::uint8_t* fields = start + 16;
    png_header header;
    header.width = big_endian_32(fields);
    header.height = big_endian_32(fields + 4);
    header.bit_depth = fields[8];
    header.colour_type = fields[9];
    if (header.width == 0 || header.height == 0 || header.width > largest_chunk || header.height > largest_chunk)
        return source.invalid("a size of " + std::to_string(header.width) + "x" + std::to_string(header.height), 16);
    if (!valid_depth(header.colour_type, header.bit_depth))
        return source.invalid("colour type " + std::to_string(header.colour_type) + " with a depth of " +
                                  std::to_string(header.bit_depth) + " bits",
                              24);
    if (fields[10] != 0 || fields[11] != 0 || fields[12] > 1)
        return source.invalid("an unknown compression, filter or interlace method", 26);
    header.interlaced = fields[12] == 1;

    bool data_seen = false;
    std::uint64_t position = 8;
    const std::uint64_t most_chunks = budgets::limit(budgets::png_chunks);
    // The count is checked before a chunk is read, so IHDR and IEND count too. It bounds the reads
    // that a file of many tiny chunks would cost.
    for (std::uint64_t chunk = 0;; ++chunk) {
        if (chunk == most_chunks) return source.invalid(budgets::over(budgets::png_chunks), position);
        std::uint8_t head[8];
        if (auto failed = source.read_exactly(position, head, 8)) return *failed;
        const std::uint32_t length = big_endian_32(head);
        if (length > largest_chunk) return source.invalid("a chunk length beyond 2^31 - 1", position);
        // Data and the CRC after them.
        if (std::uint64_t(length) + 4 > source.size - position - 8)
            return source.invalid("a chunk runs past the end of the file", position);
        if (std::memcmp(head + 4, "IDAT", 4) == 0) data_seen = true;
        if (std::memcmp(head + 4, "acTL", 4) == 0) header.animated = true;
        if (std::memcmp(head + 4, "IEND", 4) == 0) {
            if (!data_seen) return source.invalid("no image data before IEND", position);
            return header;
        }
        position += 8 + std::uint64_t(length) + 4;
    }
}

std::vector<std::uint8_t> without_text_chunks(const std::vector<std::uint8_t>& png) {
    constexpr std::size_t framing = 12;  // length, type and CRC around a chunk's data
    // A file shorter than the signature is copied as far as it goes; the loop then never runs, and
    // the last insert adds nothing.
    std::vector<std::uint8_t> kept(png.begin(), png.begin() + long(std::min(sizeof signature, png.size())));
    std::size_t at = sizeof signature;
    while (at + framing <= png.size()) {
        const std::uint64_t length = std::uint64_t(png[at]) << 24 | std::uint64_t(png[at + 1]) << 16 |
                                     std::uint64_t(png[at + 2]) << 8 | png[at + 3];
        // The loop condition keeps this subtraction from wrapping. A length beyond the rest of the
        // file is cut to its end, which also ends the loop.
        const std::size_t end = length > png.size() - at - framing ? png.size() : at + framing + std::size_t(length);
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        if (type != "tEXt" && type != "zTXt" && type != "iTXt") kept.insert(kept.end(), png.begin() + long(at), png.begin() + long(end));
        at = end;
    }
    // Fewer than 12 trailing bytes cannot frame a chunk and are kept as they stand.
    kept.insert(kept.end(), png.begin() + long(std::min(at, png.size())), png.end());
    return kept;
}

std::string png_rgb_icc_profile(const std::vector<std::uint8_t>& png, std::size_t most_bytes) {
    constexpr std::size_t framing = 12;
    std::size_t at = sizeof signature;
    while (at + framing <= png.size()) {
        const std::uint32_t length = big_endian_32(&png[at]);
        if (length > png.size() - at - framing) return {};
        const std::uint8_t* data = &png[at + 8];
        // A PNG's iCCP comes before its image data, so the search can end at the first IDAT.
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0 || std::memcmp(&png[at + 4], "IEND", 4) == 0) return {};
        if (std::memcmp(&png[at + 4], "iCCP", 4) != 0) {
            at += framing + length;
            continue;
        }
        // A name of 1 to 79 bytes, its terminating zero, the compression method (0: zlib), the profile.
        const std::uint8_t* name_end = static_cast<const std::uint8_t*>(std::memchr(data, 0, std::min<std::size_t>(length, 80)));
        // Refused in turn: no zero found, an empty name, no room for the method byte, another
        // method. After a 16-letter name the zero is at 16, the method at 17 and the stream at 18.
        if (!name_end || name_end == data || std::size_t(name_end - data) + 2 > length || name_end[1] != 0) return {};
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK) return {};
        stream.next_in = const_cast<Bytef*>(name_end + 2);
        stream.avail_in = uInt(length - std::size_t(name_end - data) - 2);
        std::string profile;
        int status = Z_OK;
        // A pass adds at most 16 KiB, so the profile outgrows most_bytes by no more than one piece
        // before the loop stops.
        while (status == Z_OK && profile.size() <= most_bytes) {
            char piece[16384];
            stream.next_out = reinterpret_cast<Bytef*>(piece);
            stream.avail_out = sizeof piece;
            status = inflate(&stream, Z_NO_FLUSH);
            profile.append(piece, sizeof piece - stream.avail_out);
            // A full piece may leave output pending inside zlib even with the input used up, so
            // only a call that wrote nothing counts as the end.
            if (status == Z_OK && stream.avail_out == sizeof piece && stream.avail_in == 0) status = Z_DATA_ERROR;  // cut short
        }
        inflateEnd(&stream);
        // An ICC header is 128 bytes long, so past this check the size at offset 0 and the colour
        // space at offset 16 can be read.
        if (status != Z_STREAM_END || profile.size() > most_bytes || profile.size() < 128) return {};
        if (big_endian_32(reinterpret_cast<const std::uint8_t*>(profile.data())) != profile.size()) return {};
        if (profile.compare(16, 4, "RGB ") != 0) return {};
        return profile;
    }
    return {};
}

}  // namespace photos
