#pragma once
// A JPEG decoded through libjpeg's own interface, as TurboJPEG decodes it (the same samples),
// with a progress hook that TurboJPEG does not offer: between the rows of every scan the
// decode checks its watch, so that a picture of many scans neither holds off a signal nor
// takes more than its budget of time.
#include <cstdint>
#include <string>
#include <string_view>

namespace photos {

struct jpeg_scaled_output {
    std::uint8_t* samples;  // width x height x (cmyk ? 4 : 3), rows without padding
    std::uint32_t width, height;  // the sides at the scale below, which the caller has worked out
    bool cmyk;
    int scale_num, scale_denom;
};

// Empty when decoded, otherwise why not: libjpeg's own words, or the watch's interruption as it
// gives it (prefixed with nothing, so that the caller can tell it).
std::string decode_jpeg_into(std::string_view jpeg, const jpeg_scaled_output& into, bool* interrupted = nullptr);

}  // namespace photos
