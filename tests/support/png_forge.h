#pragma once
// For tests: PNG files forged chunk by chunk, good ones and hostile ones (a header that claims
// one size over data that inflates to another).
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace png_forge {

using bytes = std::vector<std::uint8_t>;

inline void put32(bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

inline void chunk(bytes& out, const char* type, const bytes& data) {
    put32(out, std::uint32_t(data.size()));
    bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, std::uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// Signature, a header of width x height (8-bit RGBA unless told), the image data as given, the end.
inline bytes png(std::uint32_t width, std::uint32_t height, const bytes& compressed, int colour_type = 6,
                 int bit_depth = 8, bool interlaced = false) {
    bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bytes header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {std::uint8_t(bit_depth), std::uint8_t(colour_type), 0, 0, std::uint8_t(interlaced)});
    chunk(out, "IHDR", header);
    // Data in chunks of 64 KiB, as encoders write it.
    for (std::size_t at = 0; at < compressed.size(); at += 1 << 16)
        chunk(out, "IDAT", bytes(compressed.begin() + std::ptrdiff_t(at),
                                 compressed.begin() + std::ptrdiff_t(std::min(compressed.size(), at + (1 << 16)))));
    chunk(out, "IEND", {});
    return out;
}

inline bytes deflated(const bytes& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    bytes out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9);
    out.resize(size);
    return out;
}

// A zlib stream of at least `count` zeros, small to carry: one block of 16 MiB of zeros deflated,
// repeated (each block refers only to zeros before it, so repeating it stays valid).
inline bytes zeros_deflated(std::uint64_t count) {
    const std::uint64_t block = 16 << 20;
    z_stream stream{};
    deflateInit(&stream, 9);
    bytes zeros(block, 0), piece(deflateBound(&stream, uLong(block)) + 64);
    stream.next_in = zeros.data();
    stream.avail_in = uInt(block);
    stream.next_out = piece.data();
    stream.avail_out = uInt(piece.size());
    deflate(&stream, Z_SYNC_FLUSH);
    const std::size_t first = piece.size() - stream.avail_out;
    // The first flush holds the zlib header; later blocks repeat what comes after it.
    stream.next_in = zeros.data();
    stream.avail_in = uInt(block);
    deflate(&stream, Z_SYNC_FLUSH);
    const std::size_t second = piece.size() - stream.avail_out;
    deflateEnd(&stream);
    bytes out(piece.begin(), piece.begin() + std::ptrdiff_t(first));
    const bytes repeat(piece.begin() + std::ptrdiff_t(first), piece.begin() + std::ptrdiff_t(second));
    for (std::uint64_t made = block; made < count; made += block) out.insert(out.end(), repeat.begin(), repeat.end());
    return out;
}

}  // namespace png_forge
