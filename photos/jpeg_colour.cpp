/*
 * Decodes a JPEG to RGB at a reduced scale and moves ICC profiles out of and into JPEG files. The
 * decode reads the header, picks a scale, checks the memory it needs, and then has the samples
 * written straight into the picture, or into a separate ink buffer that is converted afterwards.
 * The profile is taken from the JPEG's own segments once the samples are there. Reading and
 * writing a profile share the same chunk layout, so a change to one must be matched in the other.
 */
#include "photos/jpeg_colour.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "photos/jpeg_decoder.h"
#include "photos/jpeg_markers.h"

namespace photos {

namespace {

constexpr std::uint8_t app0 = 0xe0, app2 = 0xe2, app14 = 0xee;
constexpr char icc_signature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
// The header spells the signature's length as 12; this fails the build if the two drift apart. A
// full chunk is 65519 bytes.
static_assert(icc_chunk_bytes == 65535 - 2 - sizeof icc_signature - 2);

byte_source source_of(std::string_view jpeg) {
    return memory_source(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size());
}

// A segment's payload: after its marker and length.
std::string_view payload_of(std::string_view jpeg, const jpeg_segment& segment) {
    // The offset points at the marker: two bytes of marker and two of length are skipped, and the
    // segment's size counts both.
    return jpeg.substr(std::size_t(segment.offset + 4), std::size_t(segment.size - 4));
}

bool adobe_segment(std::string_view jpeg, const jpeg_header& header) {
    return std::any_of(header.segments.begin(), header.segments.end(), [&](const jpeg_segment& s) {
        return s.marker == app14 && payload_of(jpeg, s).substr(0, 5) == "Adobe";
    });
}

using tj_handle = std::unique_ptr<void, int (*)(tjhandle)>;

}  // namespace

void cmyk_to_rgb(const std::uint8_t* cmyk, std::size_t pixels, bool inverted, std::uint8_t* rgb) {
    for (std::size_t i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
        // What is left of the paper's light under each ink and the black, rounded.
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
            // Adding 127 rounds to the nearest: light of 128 under a black of 128 gives (16384 +
            // 127) / 255 = 64.
            rgb[c] = std::uint8_t((ink * k + 127) / 255);
        }
    }
}

std::optional<rgb_picture> decode_jpeg_covering(std::string_view jpeg, picture_size covering,
                                                std::uint64_t max_decoded_bytes, std::string& failure,
                                                bool* interrupted) {
    tj_handle decompressor(tjInitDecompress(), tjDestroy);
    if (!decompressor) return failure = "libjpeg-turbo cannot start", std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
    int width = 0, height = 0, subsampling = 0, colour_space = 0;
    if (tjDecompressHeader3(decompressor.get(), bytes, jpeg.size(), &width, &height, &subsampling, &colour_space) != 0)
        return failure = std::string("JPEG: ") + tjGetErrorStr2(decompressor.get()), std::nullopt;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    // Full size is the starting choice, so it stands when no smaller scale covers the wanted size.
    tjscalingfactor chosen{1, 1};
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom) continue;
        // TJSCALED rounds up, as the decoder does. For 160x80 covering 33x10, 1/8 gives a width of
        // 20 and is passed over, while 1/4 gives 40x20 and wins over 3/8 with 60.
        if (std::uint32_t(TJSCALED(width, f)) < covering.width || std::uint32_t(TJSCALED(height, f)) < covering.height)
            continue;
        if (TJSCALED(width, f) < TJSCALED(width, chosen)) chosen = f;
    }
    const int scaled_width = TJSCALED(width, chosen), scaled_height = TJSCALED(height, chosen);
    const bool cmyk = colour_space == TJCS_CMYK || colour_space == TJCS_YCCK;
    const std::uint64_t pixels = std::uint64_t(scaled_width) * std::uint64_t(scaled_height);
    // Refused before any sample buffer is allocated. Four bytes a pixel are counted for RGB too:
    // 160x80 counts as 51200.
    if (pixels * 4 > max_decoded_bytes)
        return failure = "decoded at " + std::to_string(scaled_width) + "x" + std::to_string(scaled_height) +
                         " it would take " + std::to_string(pixels * 4) + " bytes, more than the " +
                         std::to_string(max_decoded_bytes) + " a frame may",
               std::nullopt;
    rgb_picture out;
    out.width = std::uint32_t(scaled_width);
    out.height = std::uint32_t(scaled_height);
    out.pixels.resize(std::size_t(pixels) * 3);
    std::vector<std::uint8_t> inks(cmyk ? std::size_t(pixels) * 4 : 0);
    const jpeg_scaled_output into{cmyk ? inks.data() : out.pixels.data(), out.width, out.height, cmyk,
                                  chosen.num, chosen.denom};
    // Kept in a local because the caller may pass no interrupted. The caller's flag is written
    // only when the decode below fails; otherwise it keeps the value it came with.
    bool watch_ended = false;
    if (std::string fault = decode_jpeg_into(jpeg, into, &watch_ended); !fault.empty()) {
        if (interrupted) *interrupted = watch_ended;
        return failure = (watch_ended ? "" : "JPEG does not decode: ") + fault, std::nullopt;
    }
    if (cmyk) {
        auto header = read_jpeg_header(source_of(jpeg));
        // Plain CMYK counts as inverted only with Adobe's segment, so a header that cannot be read
        // here leaves it as not inverted.
        const bool inverted = colour_space == TJCS_YCCK || (header && adobe_segment(jpeg, *header));
        cmyk_to_rgb(inks.data(), std::size_t(pixels), inverted, out.pixels.data());
    }
    out.profile = rgb_icc_profile(jpeg);
    return out;
}

std::string rgb_icc_profile(std::string_view jpeg) {
    auto header = read_jpeg_header(source_of(jpeg));
    if (!header) return {};
    // Keyed by chunk number, so that the chunks join in order even when the file holds them in
    // another. The views point into jpeg.
    std::map<int, std::string_view> chunks;
    int expected = 0;
    for (const jpeg_segment& s : header->segments) {
        const std::string_view payload = payload_of(jpeg, s);
        if (s.marker != app2 || payload.size() < sizeof icc_signature + 2 ||
            payload.substr(0, sizeof icc_signature) != std::string_view(icc_signature, sizeof icc_signature))
            continue;
        const int number = static_cast<unsigned char>(payload[sizeof icc_signature]);
        const int count = static_cast<unsigned char>(payload[sizeof icc_signature + 1]);
        // Chunks are numbered from 1 and must agree on their count. One bad or repeated number
        // discards the whole profile, since a wrongly joined one would give wrong colours.
        if (number == 0 || number > count || (expected && count != expected) || chunks.count(number)) return {};
        expected = count;
        chunks[number] = payload.substr(sizeof icc_signature + 2);
    }
    // The numbers are distinct and within 1 to expected, so an equal count means that none is
    // missing: chunks 1 and 3 of 3 make two, and give nothing.
    if (chunks.empty() || int(chunks.size()) != expected) return {};
    std::string profile;
    for (const auto& chunk : chunks) profile += chunk.second;
    // The profile's header names the colour space of the values it describes at byte 16.
    if (profile.size() < 128 || profile.compare(16, 4, "RGB ") != 0) return {};
    return profile;
}

std::string with_icc_profile(std::string_view jpeg, const std::string& profile) {
    if (profile.empty() || jpeg.size() < 2) return std::string(jpeg);
    // Right after the two bytes of the start of image, unless an APP0 segment comes first: JFIF
    // wants that one directly behind the start.
    std::size_t at = 2;
    auto header = read_jpeg_header(source_of(jpeg));
    if (header && !header->segments.empty() && header->segments.front().marker == app0)
        at = std::size_t(header->segments.front().offset + header->segments.front().size);
    // Rounded up: 150000 bytes make three chunks, of 65519, 65519 and 18962 bytes. The limit below
    // keeps the count within the one byte it is written to.
    const std::size_t count = (profile.size() + icc_chunk_bytes - 1) / icc_chunk_bytes;
    if (profile.size() > largest_jpeg_profile) return std::string(jpeg);  // more than a JPEG's chunks can number
    std::string out(jpeg.substr(0, at));
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view chunk = std::string_view(profile).substr(i * icc_chunk_bytes, icc_chunk_bytes);
        // Counts itself but not the marker. The 18962-byte chunk gives 18978, written high byte
        // first as 4A 22; a full chunk gives exactly 65535.
        const std::size_t length = 2 + sizeof icc_signature + 2 + chunk.size();
        out += char(0xff);
        out += char(app2);
        out += char(length >> 8);
        out += char(length & 0xff);
        out.append(icc_signature, sizeof icc_signature);
        out += char(i + 1);
        out += char(count);
        out += chunk;
    }
    out += jpeg.substr(at);
    return out;
}

}  // namespace photos
