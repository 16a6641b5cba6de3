/*
 * Copies a JPEG without its private segments. read_jpeg_header supplies the list of segments,
 * private_segment judges each by its marker and the signature its payload begins with, and the
 * rest is joined again between the start of image and the first scan.
 */
#include "photos/jpeg_privacy.h"

#include "photos/jpeg_markers.h"

namespace photos {

namespace {

constexpr std::uint8_t app0 = 0xe0, app2 = 0xe2, app14 = 0xee, app15 = 0xef;

// Whether the segment says nothing of how the picture is shown.
bool private_segment(std::string_view jpeg, const jpeg_segment& segment) {
    // Marker and length take the first 4 bytes. The header reader refuses lengths below 2, so size
    // is at least 4 and the subtraction cannot wrap.
    const std::string_view payload = jpeg.substr(std::size_t(segment.offset + 4), std::size_t(segment.size - 4));
    if (segment.marker == 0xfe) return true;  // a comment
    if (segment.marker < app0 || segment.marker > app15) return false;
    // A payload shorter than the signature compares unequal and counts as private. The explicit
    // lengths keep the zero byte in the comparison.
    if (segment.marker == app0) return payload.substr(0, 5) != std::string_view("JFIF\0", 5);  // JFXX: a thumbnail
    if (segment.marker == app2) return payload.substr(0, 12) != std::string_view("ICC_PROFILE\0", 12);
    if (segment.marker == app14) return payload.substr(0, 5) != "Adobe";
    return true;
}

}  // namespace

std::optional<std::string> without_private_metadata(std::string_view jpeg) {
    auto header = read_jpeg_header(memory_source(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()));
    if (!header) return std::nullopt;
    std::string out(jpeg.substr(0, 2));
    bool dropped = false;
    for (const jpeg_segment& segment : header->segments) {
        if (private_segment(jpeg, segment)) {
            dropped = true;
            continue;
        }
        out += jpeg.substr(std::size_t(segment.offset), std::size_t(segment.size));
    }
    if (!dropped) return std::nullopt;
    out += jpeg.substr(std::size_t(header->scan_offset));
    return out;
}

}  // namespace photos
