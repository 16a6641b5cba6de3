/*
 * Names a picture's format from its first 12 bytes and, for a JPEG or PNG, reads the headers for
 * the upright size and whether the stored bytes can be kept. inspect_picture checks the file
 * against its byte budget, matches it against the table in picture_formats, then hands a JPEG or
 * PNG to its own reader; the other known formats return with just the format set. The side limit
 * applies to those two readers, while the pixel budget is a separate call, made by decode_picture
 * before it reads the file.
 */
#include "photos/picture_inspection.h"

#include <cstring>

#include "budgets/budgets.h"
#include "photos/jpeg_markers.h"
#include "photos/picture_limits.h"
#include "photos/png_chunks.h"

namespace photos {

namespace {

// Reads as many bytes as text has, with no bounds check: the caller must hold at least at +
// strlen(text) bytes. A zero byte cannot be part of text, because strlen stops there.
bool starts_with(const std::uint8_t* bytes, std::size_t at, const char* text) {
    return std::memcmp(bytes + at, text, std::strlen(text)) == 0;
}

// The sides a movie's sample description holds; the pixels are bounded only where a picture
// is decoded (a photo passed on byte for byte costs no memory for its size).
base::status check_size(const byte_source& source, std::uint64_t width, std::uint64_t height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // A side of exactly max_picture_side passes.
    if (width > max_picture_side || height > max_picture_side)
        return base::error{base::error::kind::unsupported,
                                size + ": more than " + std::to_string(max_picture_side) + " pixels a side", 0, source.path};
    return std::nullopt;
}

base::result<picture_facts> inspect_jpeg(const byte_source& source) {
    auto header = read_jpeg_header(source);
    if (!header) return header.failure();
    picture_facts facts;
    facts.format = picture_format::jpeg;
    if (header->exif) {
        // A segment holds at most 64 KiB.
        std::vector<std::uint8_t> tiff(std::size_t(header->exif->size));
        if (auto failed = source.read_exactly(header->exif->offset, tiff.data(), tiff.size())) return *failed;
        auto turn = read_exif_orientation(tiff, header->exif->offset);
        // The orientation reader is given bytes and an offset but no file name, so its error gets
        // the path here.
        if (!turn) {
            base::error failure = turn.failure();
            failure.path = source.path;
            return failure;
        }
        facts.turn = *turn;
    }
    // Sides are swapped before the limit is checked and the facts are returned: a JPEG stored
    // 4000x3000 with a quarter turn is reported as 3000x4000.
    facts.width = swaps_sides(facts.turn) ? header->height : header->width;
    facts.height = swaps_sides(facts.turn) ? header->width : header->height;
    // Grey or YCbCr; four components (CMYK) are decoded.
    const bool plain_colour = header->components == 1 || header->components == 3;
    // When either condition fails, kept stays none and the picture has to be decoded.
    if (header->baseline() && plain_colour)
        facts.kept = facts.turn == orientation::as_stored ? passthrough::jpeg : passthrough::jpeg_turned;
    if (auto refused = check_size(source, facts.width, facts.height)) return *refused;
    return facts;
}

base::result<picture_facts> inspect_png(const byte_source& source) {
    auto header = read_png_header(source);
    if (!header) return header.failure();
    picture_facts facts;
    facts.format = picture_format::png;
    facts.width = header->width;
    facts.height = header->height;
    // 16-bit and animated PNGs keep passthrough::none.
    if (header->bit_depth <= 8 && !header->animated) facts.kept = passthrough::png;
    if (auto refused = check_size(source, facts.width, facts.height)) return *refused;
    return facts;
}

}  // namespace

base::status check_decoded_pixels(const std::string& path, std::uint64_t width, std::uint64_t height) {
    // The product is taken in 64 bits; sides from picture_facts have 32 each, so it cannot wrap. A
    // picture exactly at the budget is accepted.
    if (width * height <= budgets::limit(budgets::picture_pixels)) return std::nullopt;
    return base::error{base::error::kind::no_memory,
                       std::to_string(width) + "x" + std::to_string(height) + ": " +
                               budgets::over(budgets::picture_pixels, width * height),
                       0, path};
}

const std::vector<picture_format_record>& picture_formats() {
    using bytes = const std::uint8_t*;
    // Built once, on first use. The row order is the order in which signatures are tried and in
    // which picture_extensions lists the names. No signature may look past byte 11, the last one
    // sniff_picture_format guarantees.
    static const std::vector<picture_format_record> table = {
        {picture_format::jpeg, {"jpg", "jpeg"}, [](bytes b) { return b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff; }},
        {picture_format::png, {"png"}, [](bytes b) { return b[0] == 0x89 && starts_with(b, 1, "PNG\r\n\x1a\n"); }},
        {picture_format::webp, {"webp"}, [](bytes b) { return starts_with(b, 0, "RIFF") && starts_with(b, 8, "WEBP"); }},
        {picture_format::tiff, {"tif", "tiff"},
         [](bytes b) {
             // The zero byte of each TIFF mark is compared by itself, since starts_with would stop
             // at it: 49 49 2a 00 is little-endian, 4d 4d 00 2a big-endian.
             return (starts_with(b, 0, "II*") && b[3] == 0) || (starts_with(b, 0, "MM") && b[2] == 0 && b[3] == '*');
         }},
        {picture_format::heif, {"heic", "heif"},
         [](bytes b) {
             // Bytes 0 to 3 hold the box's length, which varies, so matching starts at "ftyp" and
             // goes on to the major brand at byte 8.
             return starts_with(b, 4, "ftyp") &&
                    (starts_with(b, 8, "heic") || starts_with(b, 8, "heix") || starts_with(b, 8, "mif1") ||
                     starts_with(b, 8, "msf1") || starts_with(b, 8, "hevc"));
         }},
        {picture_format::bmp, {"bmp"}, [](bytes b) { return starts_with(b, 0, "BM"); }},
    };
    return table;
}

picture_format sniff_picture_format(const std::uint8_t* bytes, std::size_t size) {
    // The signatures index without checking a length, so a shorter input is turned away even if it
    // begins with "BM".
    if (size < 12) return picture_format::unknown;
    for (const picture_format_record& record : picture_formats())
        if (record.signed_by(bytes)) return record.format;
    return picture_format::unknown;
}

base::result<picture_facts> inspect_picture(const byte_source& source) {
    if (source.size > budgets::limit(budgets::picture_file_bytes))
        return base::error{base::error::kind::no_memory, budgets::over(budgets::picture_file_bytes, source.size),
                                0, source.path};
    std::uint8_t start[12] = {};
    // A file of 5 bytes is read as 5, not 12, so it ends as an unsupported picture rather than a
    // failed read.
    const std::size_t known = source.size < sizeof start ? std::size_t(source.size) : sizeof start;
    if (auto failed = source.read_exactly(0, start, known)) return *failed;
    picture_facts facts;
    facts.format = sniff_picture_format(start, known);
    switch (facts.format) {
        case picture_format::jpeg: return inspect_jpeg(source);
        case picture_format::png: return inspect_png(source);
        case picture_format::unknown:
            return base::error{base::error::kind::unsupported, "not a picture this program reads", 0,
                                    source.path};
        // Width and height stay 0 and kept stays none, so no side limit has been applied to these
        // formats yet.
        default: return facts;
    }
}

}  // namespace photos
