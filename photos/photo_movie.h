#pragma once
// An object movie from a turntable's pictures: each picture one view, row by row. Baseline
// JPEG and 8-bit PNG files go in byte for byte; any other picture, one that must be turned
// upright or scaled, or one of the other codec, is decoded and encoded once.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/movie_output/frame_encoding.h"
#include "qtvr/object_movie_writer.h"
#include "base/error.h"

namespace photos {

struct picture_size {
    std::uint32_t width = 0, height = 0;
};

struct photo_movie_options {
    std::int16_t rows = 1, columns = 1;
    std::optional<host::frame_codec> codec;  // nothing: PNG when the first picture is a PNG, else Photo-JPEG
    int quality = 90;                         // of JPEG frames encoded here
    std::optional<picture_size> size;         // scale every picture to cover it, cropping the excess evenly;
                                              // a zero side is taken from the first picture's aspect
    bool fit = false;                         // scale every picture to the first one's size
    qtvr::object_view_ranges ranges{0.0f, 360.0f, 0.0f, 0.0f};
    std::optional<std::pair<float, float>> initial;  // pan, tilt; nothing: the first column of the row nearest eye level
};

// What became of the pictures, for the run's closing line.
struct photo_movie_summary {
    std::size_t views = 0;
    picture_size size;            // every view's
    std::size_t kept = 0;         // byte for byte
    std::size_t turned = 0;       // turned upright (losslessly where their edges allowed)
    std::size_t scaled = 0;       // scaled to the views' size
    std::size_t encoded = 0;      // decoded and encoded again for another reason (format, codec)
};

struct photo_movie_callbacks {
    std::function<void(const std::string&)> warn = [](const std::string&) {};
    std::function<void(std::size_t done, std::size_t total)> progress = [](std::size_t, std::size_t) {};
    std::function<bool()> keep_going = [] { return true; };
    std::function<void(const photo_movie_summary&)> finished = [](const photo_movie_summary&) {};
};

// Writes the object movie at output, whole or not at all, or answers why not; the error names
// the picture at fault. No file of its own is left behind.
base::status write_photo_movie(const std::vector<std::string>& pictures, const std::string& output,
                                    const photo_movie_options& options, const photo_movie_callbacks& callbacks);

}  // namespace photos
