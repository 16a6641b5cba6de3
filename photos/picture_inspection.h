#pragma once
// What a picture file is, read from its first bytes and its headers alone: its format, its
// size as it stands upright, and whether its bytes can go into a movie as they are.
#include <cstdint>
#include <string>
#include <vector>

#include "photos/byte_source.h"
#include "photos/exif_orientation.h"

namespace photos {

enum class picture_format { jpeg, png, webp, tiff, heif, bmp, unknown };

// Every format read here, one record each: the extensions of its files' names (lower case, without
// the dot) and the signature its first 12 bytes show. A new format is a row of picture_formats.
struct picture_format_record {
    picture_format format;
    std::vector<std::string> extensions;
    bool (*signed_by)(const std::uint8_t* first_12_bytes);
};
const std::vector<picture_format_record>& picture_formats();

// The format its first bytes show (at least 12 of them; fewer answer unknown).
picture_format sniff_picture_format(const std::uint8_t* bytes, std::size_t size);

// What a movie sample can be without decoding the picture.
enum class passthrough {
    none,  // the picture must be decoded and encoded again
    jpeg,  // a baseline JPEG standing upright: a Photo-JPEG sample as it is
    jpeg_turned,  // a baseline JPEG stored turned: a sample once turned losslessly, where its edges allow
    png,   // an 8-bit, still PNG: a 'png ' sample as it is
};

struct picture_facts {
    picture_format format = picture_format::unknown;
    std::uint32_t width = 0, height = 0;  // upright; 0 when only decoding tells (WebP, TIFF, ...)
    orientation turn = orientation::as_stored;
    passthrough kept = passthrough::none;
};

// Reads the headers of a JPEG or a PNG; other formats are only named. Sides beyond what a
// movie holds are refused here, before anything is decoded.
base::result<picture_facts> inspect_picture(const byte_source& source);

// A picture that must be decoded (or turned) is refused beyond the pixel budget, before it is.
base::status check_decoded_pixels(const std::string& path, std::uint64_t width, std::uint64_t height);

}  // namespace photos
