/*
 * Walks the marker segments of a JPEG in two ways. read_jpeg_header steps from marker to marker by
 * each segment's length, notes where the segments lie and what the frame header says, and returns
 * at the first start of scan. check_jpeg_scans begins at that offset and searches the bytes
 * themselves, since compressed data carries no length to step by, and counts scans up to the end
 * of image. Both work within a budget, and a refusal carries the offset where the fault was found.
 */
#include "photos/jpeg_markers.h"

#include <cstring>

#include "budgets/budgets.h"
#include "photos/picture_limits.h"

namespace photos {

namespace {

constexpr std::uint8_t start_of_image = 0xd8, end_of_image = 0xd9, start_of_scan = 0xda, app1 = 0xe1;
constexpr char exif_signature[6] = {'E', 'x', 'i', 'f', 0, 0};

// Markers that stand alone, without a length: TEM and the restart markers.
bool stands_alone(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7); }

// SOF0 to SOF15 but for DHT (c4), JPG (c8) and DAC (cc).
bool starts_frame(std::uint8_t marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// The first byte is the high one: 0x01 0x2c gives 300.
unsigned big_endian_16(const std::uint8_t* bytes) { return unsigned(bytes[0]) << 8 | bytes[1]; }

}  // namespace

base::result<jpeg_header> read_jpeg_header(const byte_source& source) {
    std::uint8_t start[2];
    if (auto failed = source.read_exactly(0, start, 2)) return *failed;
    if (start[0] != 0xff || start[1] != start_of_image) return source.invalid("not a JPEG file", 0);

    jpeg_header header;
    bool frame_seen = false;
    std::uint64_t position = 2;
    const std::uint64_t most_segments = budgets::limit(budgets::jpeg_segments);
    for (std::uint64_t segment = 0;; ++segment) {
        // Every marker takes one turn of the loop, those without a length and the start of scan
        // included. With a limit of 1024 the 1025th is refused before it is read.
        if (segment == most_segments) return source.invalid(budgets::over(budgets::jpeg_segments), position);
        // A marker is 0xff, any number of 0xff fill bytes, and a code.
        const std::uint64_t marker_at = position;
        std::uint8_t marker = 0xff;
        // Turn 0 must find the 0xff that opens a marker. Later turns pass over fill bytes until a
        // byte is not 0xff; that byte is the code, and position is then just behind it.
        for (unsigned fill = 0; marker == 0xff; ++fill) {
            if (fill > max_jpeg_fill_bytes)
                return source.invalid("more than " + std::to_string(max_jpeg_fill_bytes) + " fill bytes", marker_at);
            std::uint8_t byte;
            if (auto failed = source.read_exactly(position, &byte, 1)) return *failed;
            if (fill == 0 && byte != 0xff) return source.invalid("a marker was expected", position);
            position += 1;
            if (fill > 0) marker = byte;
        }
        if (marker == 0x00) return source.invalid("a marker was expected", marker_at);
        if (marker == end_of_image) return source.invalid("the image ends before its first scan", marker_at);
        if (stands_alone(marker)) continue;

        std::uint8_t length_bytes[2];
        if (auto failed = source.read_exactly(position, length_bytes, 2)) return *failed;
        const unsigned length = big_endian_16(length_bytes);
        if (length < 2) return source.invalid("a segment length below 2", position);
        // The length counts its own two bytes, so a length of 11 leaves a payload of 9.
        const std::uint64_t payload = position + 2, payload_size = length - 2;
        // The subtraction cannot wrap: the length bytes were just read, so payload is at most the
        // size of the file.
        if (payload_size > source.size - payload) return source.invalid("a segment runs past the end of the file", marker_at);

        if (marker == start_of_scan) {
            if (!frame_seen) return source.invalid("a scan before the frame header", marker_at);
            header.scan_offset = position - 2;
            return header;
        }
        // Fill bytes are not part of the segment: it starts at its marker's last 0xff.
        header.segments.push_back({marker, position - 2, std::uint64_t(length) + 2});
        if (starts_frame(marker)) {
            if (frame_seen) return source.invalid("a second frame header", marker_at);
            std::uint8_t frame[6];
            if (payload_size < 6) return source.invalid("a frame header shorter than 6 bytes", marker_at);
            if (auto failed = source.read_exactly(payload, frame, 6)) return *failed;
            header.frame_marker = marker;
            header.precision = frame[0];
            header.height = std::uint16_t(big_endian_16(frame + 1));
            header.width = std::uint16_t(big_endian_16(frame + 3));
            header.components = frame[5];
            // Six fixed bytes and three for each component: a payload of 9 fits one component, 15
            // fits three.
            if (payload_size != 6 + 3 * std::uint64_t(header.components))
                return source.invalid("a frame header whose length does not match its " +
                                          std::to_string(header.components) + " components",
                                      marker_at);
            if (header.components == 0) return source.invalid("a frame without components", marker_at);
            if (header.width == 0 || header.height == 0)
                return source.invalid("a frame without a size (a height given after the scan is not read)", marker_at);
            frame_seen = true;
        } else if (marker == app1 && !header.exif && payload_size >= sizeof exif_signature) {
            char signature[sizeof exif_signature];
            if (auto failed = source.read_exactly(payload, signature, sizeof signature)) return *failed;
            // An APP1 segment without the signature, such as XMP, leaves exif unset, so that a
            // later Exif segment is still found.
            if (std::memcmp(signature, exif_signature, sizeof signature) == 0)
                header.exif = byte_range{payload + sizeof signature, payload_size - sizeof signature};
        }
        position = payload + payload_size;
    }
}

// Returns nothing when the count stays within the budget, also when the bytes run out before an
// end of image. A first_scan beyond size is cut to size, and then nothing is searched.
base::status check_jpeg_scans(const std::uint8_t* bytes, std::size_t size, std::uint64_t first_scan,
                              const std::string& path) {
    const std::uint64_t most = budgets::limit(budgets::jpeg_scans);
    std::uint64_t scans = 0;
    // Markers between scans stand at 0xff followed by a code; in entropy-coded data 0xff is
    // followed by 0x00 (a stuffed byte), a restart marker or more 0xff fill.
    for (std::size_t at = std::size_t(std::min<std::uint64_t>(first_scan, size)); at + 1 < size;) {
        // The last byte is left out of the search, so that bytes[at + 1] exists for whatever is
        // found.
        const void* found = std::memchr(bytes + at, 0xff, size - at - 1);
        if (!found) break;
        at = std::size_t(static_cast<const std::uint8_t*>(found) - bytes);
        const std::uint8_t code = bytes[at + 1];
        if (code == 0x00 || code == 0xff || (code >= 0xd0 && code <= 0xd7)) {
            // One byte only, because the second 0xff of a pair may itself open a marker, as in
            // 0xff 0xff 0xda.
            at += 1;
            continue;
        }
        if (code == end_of_image) break;
        // Counting stops at the first scan too many: the error names most + 1 scans and the offset
        // of that scan's marker.
        if (code == start_of_scan && ++scans > most)
            return base::error{base::error::kind::invalid_data, budgets::over(budgets::jpeg_scans, scans), at, path};
        at += 2;
    }
    return std::nullopt;
}

}  // namespace photos
