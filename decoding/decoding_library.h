#pragma once
// What gyrolume asks of libavcodec, libavformat and libswscale: decoding the frames of codecs
// our own code does not know, and decoding still pictures of formats it does not read.
// They live in libgyrolume_decoding.so, loaded at first need (see decoding/decoding_loader.h),
// so that commands which decode nothing of the kind never map libavcodec's stack. Both sides are
// built by the same compiler from this one header; `library_version` changes with any change to it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace decoding {

// 8-bit RGB, or RGBA when channels is 4, row by row without padding.
struct picture {
    int width = 0, height = 0, channels = 3;
    std::vector<std::uint8_t> pixels;
};

struct codec_about {
    std::string name;       // the decoder's name, e.g. "cinepak"; empty when no decoder takes the codec
    std::string long_name;  // e.g. "Cinepak"
    bool lossless = false;  // the codec loses nothing, so its pictures are best kept as PNG
};

// What a decoder needs from a video sample description beyond the samples.
struct stream_setup {
    std::uint32_t codec = 0;  // the four-character code, its first letter in the high byte
    int width = 0, height = 0, depth = 0;
    std::vector<std::uint32_t> palette;  // ARGB, for paletted pictures; empty otherwise
    std::vector<std::uint8_t> extradata;  // the codec's own setup bytes
    bool keep_alpha = false;  // RGBA where the pictures have alpha; RGB otherwise
    std::int64_t max_pixels = 0;  // a frame of more is refused before it is allocated; 0: libavcodec's own limit
};

struct timed_picture {
    std::int64_t time = 0;  // presentation time as sent, in the track's units
    picture image;
};

// Decodes one track's samples, sent in decoding order.
class stream_decoder {
public:
    virtual ~stream_decoder() = default;
    // Decodes one sample and appends the pictures it completes; "" or why it failed.
    virtual std::string send(const std::uint8_t* data, std::size_t size, std::int64_t decode_time,
                             std::int64_t presentation_time, std::vector<timed_picture>& out) = 0;
    // Appends the pictures the decoder still holds back; "" or why it failed.
    virtual std::string finish(std::vector<timed_picture>& out) = 0;
};

struct library {
    int version = 0;
    codec_about (*about)(std::uint32_t codec) = nullptr;
    // Null, with `failure` set, when no decoder opens for the setup.
    std::unique_ptr<stream_decoder> (*open_stream)(const stream_setup& setup, std::string& failure) = nullptr;
    // The first picture of a file's bytes in any format libavformat recognises (WebP, TIFF, HEIF,
    // ...); pictures larger than max_pixels are refused before they are decoded.
    bool (*decode_still)(const std::uint8_t* data, std::size_t size, std::uint64_t max_pixels, bool keep_alpha,
                         picture& out, std::string& failure) = nullptr;
};

constexpr int library_version = 4;
// The one symbol the library exports: `const void* gyrolume_decoding_library()`, a `const library*`.
constexpr const char* library_entry = "gyrolume_decoding_library";
constexpr const char* library_file = "libgyrolume_decoding.so";

}  // namespace decoding
