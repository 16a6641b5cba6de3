/*
 * Works out from a PNG's header how many bytes its image data should inflate to, then inflates
 * that data into a throwaway buffer to see that it keeps to the figure. The header is read first,
 * because both the size and the check are computed from it. The check refuses too large a claim
 * before inflating anything, then walks the chunks and feeds the IDAT ones to a single zlib
 * stream.
 */
#include "host/model/png_inflation.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "budgets/budgets.h"
#include "host/model/texture_reference.h"

namespace host {

namespace {

// PNG numbers are big-endian: 00 00 01 00 gives 256. Each byte is widened before the shift so that
// a top byte of 0x80 or more does not land in the sign bit of an int.
std::uint32_t big32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | std::uint32_t(at[3]);
}

const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

int channels_of(int colour_type) {
    switch (colour_type) {
        case 2: return 3;  // RGB
        case 4: return 2;  // grey and alpha
        case 6: return 4;  // RGBA
        default: return 1;  // grey, palette
    }
}

// Filter byte and samples of each of `rows` rows of `width` pixels.
std::uint64_t rows_size(std::uint64_t width, std::uint64_t rows, const png_header& header) {
    // An empty interlace pass has no rows in the data, so it must not count filter bytes either.
    if (width == 0 || rows == 0) return 0;
    // Samples are packed and each row is rounded up to whole bytes: 5 pixels of 1-bit grey are 5
    // bits, so 1 byte, and 2 with the filter byte.
    const std::uint64_t bits = width * std::uint64_t(channels_of(header.colour_type)) * std::uint64_t(header.bit_depth);
    return rows * (1 + (bits + 7) / 8);
}

}  // namespace

std::optional<png_header> read_png_header(const std::uint8_t* bytes, std::size_t size) {
    // Signature, then IHDR: length, type, width, height, depth, colour type, compression, filter, interlace.
    if (size < 8 + 8 + 13 || std::memcmp(bytes, signature, 8) != 0 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return std::nullopt;
    png_header header;
    header.width = big32(bytes + 16);
    header.height = big32(bytes + 20);
    header.bit_depth = bytes[24];
    header.colour_type = bytes[25];
    // Byte 28 is the last one the size check above guarantees.
    header.interlaced = bytes[28] != 0;
    return header;
}

std::uint64_t png_inflated_size(const png_header& header) {
    const std::uint64_t w = header.width, h = header.height;
    if (!header.interlaced) return rows_size(w, h, header);
    // Adam7: each pass takes every x_step-th pixel from x_start, every y_step-th row from y_start.
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const auto& pass : passes) {
        const std::uint64_t x_start = pass[0], y_start = pass[1], x_step = pass[2], y_step = pass[3];
        // Rounds up, so a partial step still yields a pixel: for width 5 the second pass has (5 -
        // 4 + 7) / 8 = 1 column. For width 4 it has none, and the comparison keeps the unsigned
        // subtraction from wrapping.
        const std::uint64_t pass_width = w > x_start ? (w - x_start + x_step - 1) / x_step : 0;
        const std::uint64_t pass_height = h > y_start ? (h - y_start + y_step - 1) / y_step : 0;
        total += rows_size(pass_width, pass_height, header);
    }
    return total;
}

void check_png_inflation(const std::uint8_t* bytes, std::size_t size, const png_header& header) {
    const std::uint64_t claimed = png_inflated_size(header);
    const std::uint64_t budget = budgets::limit(budgets::texture_inflated_bytes);
    if (claimed > budget)
        throw texture_error("its header claims " + budgets::over(budgets::texture_inflated_bytes, claimed));
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw texture_error("cannot decode the image: out of memory");
    // Declared only once inflateInit has succeeded, so the zlib state is released on the normal
    // return and on each throw below.
    struct ender {
        z_stream& stream;
        ~ender() { inflateEnd(&stream); }
    } end_at_exit{stream};
    std::uint8_t scratch[1 << 16];
    std::uint64_t inflated = 0;
    int state = Z_OK;
    // Each chunk: length, type, data, CRC.
    for (std::size_t at = 8; at + 12 <= size && state != Z_STREAM_END;) {
        const std::uint32_t length = big32(bytes + at);
        // The decoder allocates what an image data chunk claims before it reads it.
        if (length > size - at - 12)
            throw texture_error("cannot decode the image: its chunk at byte " + std::to_string(at) + " claims " +
                                std::to_string(length) + " bytes, and the file has " + std::to_string(size - at - 12) +
                                " after its header");
        const bool data = std::memcmp(bytes + at + 4, "IDAT", 4) == 0;
        if (data) {
            // zlib declares its input pointer non-const, though inflate only reads from it. The
            // stream is not reset between chunks, since one compressed stream may be split over
            // several IDATs.
            stream.next_in = const_cast<std::uint8_t*>(bytes + at + 8);
            stream.avail_in = length;
            // A result other than Z_OK stops the inflating. Only Z_STREAM_END also ends the chunk
            // walk, so after a data error the lengths of later chunks are still checked.
            while (stream.avail_in > 0 && state == Z_OK) {
                stream.next_out = scratch;
                stream.avail_out = sizeof scratch;
                state = inflate(&stream, Z_NO_FLUSH);
                // scratch is refilled from its start each round, so memory stays constant and the
                // total grows by at most 65536 before it is compared.
                inflated += sizeof scratch - stream.avail_out;
                // A row's worth more than claimed is what a decoder may read ahead; more is data hidden.
                if (inflated > claimed + sizeof scratch)
                    throw texture_error("its image data inflates to more than the " + std::to_string(claimed) +
                                        " bytes its header of " + std::to_string(header.width) + " x " +
                                        std::to_string(header.height) + " pixels claims");
            }
        }
        // 12 is the length, type and CRC fields of 4 bytes each: an IHDR at 8 with 13 bytes of
        // data puts the next chunk at 33.
        at += 12 + length;
    }
}

}  // namespace host
