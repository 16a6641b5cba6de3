#pragma once
// What gyrolume asks of libheif: the primary picture of a HEIF or HEIC file (a phone's photo),
// turned and mirrored as its container says (irot, imir), and the colours its values mean. It
// lives in libgyrolume_heif.so,
// loaded at first need (see decoding/heif_loader.h), so that only a command reading such a photo
// maps libheif and its codecs (libde265, libx265, libaom, dav1d, ...). Both sides are built by the
// same compiler from this one header; `heif_library_version` changes with any change to it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "decoding/decoding_library.h"

namespace decoding {

enum class heif_outcome {
    decoded,    // `out` holds the picture, 8-bit RGB
    unreadable, // `failure` says why
    too_large,  // its size, upright, is in `width` and `height`; nothing was decoded
};

struct heif_library {
    int version = 0;
    // Decodes the primary picture unless a side of it, upright, exceeds max_side or its pixels
    // exceed max_pixels: such a picture is refused before it is decoded. `profile` gets the ICC
    // profile of RGB values that the picture's RGB is in: the file's own (a 'prof' or 'rICC'
    // colour box), or one made with lcms2 of the primaries and transfer of its 'nclx' box; empty
    // for sRGB, and for what no RGB profile describes (a grey or CMYK profile, HDR transfers).
    heif_outcome (*decode)(const std::uint8_t* data, std::size_t size, std::uint32_t max_side,
                           std::uint64_t max_pixels, picture& out, std::string& profile, int& width, int& height,
                           std::string& failure) = nullptr;
};

constexpr int heif_library_version = 2;
// The one symbol the library exports: `const void* gyrolume_heif_library()`, a `const heif_library*`.
constexpr const char* heif_library_entry = "gyrolume_heif_library";
constexpr const char* heif_library_file = "libgyrolume_heif.so";

}  // namespace decoding
