#include "photos/picture_decoding.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "photos/decoding_watch.h"
#include "photos/heif_pictures.h"
#include "photos/jpeg_colour.h"
#include "photos/jpeg_markers.h"
#include "photos/png_chunks.h"
#include "photos/other_formats.h"
#include "budgets/budgets.h"

namespace photos {

namespace {

base::error undecodable(const byte_source& source, const std::string& reason) {
    return base::error{base::error::kind::invalid_data, reason, 0, source.path};
}

base::result<rgb_picture> decode_jpeg(const byte_source& source, const std::vector<std::uint8_t>& bytes,
                                      const picture_facts& facts, std::optional<picture_size> covering) {
    // Counted before the decoder starts: it takes every scan it is given.
    auto header = read_jpeg_header(memory_source(bytes, source.path));
    if (!header) return header.failure();
    if (auto failed = check_jpeg_scans(bytes.data(), bytes.size(), header->scan_offset, source.path)) return *failed;
    std::unique_ptr<void, int (*)(tjhandle)> decompressor(tjInitDecompress(), tjDestroy);
    if (!decompressor) return undecodable(source, "libjpeg-turbo cannot start");
    int width = 0, height = 0, subsampling = 0, colour_space = 0;
    if (tjDecompressHeader3(decompressor.get(), bytes.data(), bytes.size(), &width, &height, &subsampling,
                            &colour_space) != 0)
        return undecodable(source, std::string("JPEG: ") + tjGetErrorStr2(decompressor.get()));
    // The stored sides are the upright ones, swapped or not: within the limits already checked.
    if (std::uint32_t(width) * std::uint64_t(height) != std::uint64_t(facts.width) * facts.height)
        return undecodable(source, "JPEG: the frame header and the decoder disagree on the size");
    // What must be covered, as stored; a picture made smaller is decoded at the scale that still covers it.
    picture_size stored{std::uint32_t(width), std::uint32_t(height)};
    if (covering) stored = swaps_sides(facts.turn) ? picture_size{covering->height, covering->width} : *covering;
    std::string failure;
    bool interrupted = false;
    auto picture = decode_jpeg_covering({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, stored,
                                        budgets::limit(budgets::picture_pixels) * 4, failure, &interrupted);
    if (!picture && interrupted) return interrupted_decode(failure, source.path);
    if (!picture) return undecodable(source, failure);
    return turned_upright(*picture, facts.turn);
}

// The decoder's reads, through which it is watched: libpng reads as it decodes, a few KiB at a
// time, and a read that the watch ends is a read error to libpng.
struct watched_bytes {
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::size_t at = 0;
    decoding_watch watch;
    std::string interruption;
};

extern "C" ssize_t read_watched(void* cookie, char* buffer, std::size_t size) {
    auto& from = *static_cast<watched_bytes*>(cookie);
    from.interruption = from.watch.interruption();
    if (!from.interruption.empty()) return -1;
    const std::size_t count = std::min(size, from.bytes->size() - from.at);
    if (count) std::memcpy(buffer, from.bytes->data() + from.at, count);
    from.at += count;
    return ssize_t(count);
}

// Why the decode failed: the watch's reason, or libpng's.
base::error png_failure(const byte_source& source, const watched_bytes& read, const char* prefix, const char* message) {
    if (!read.interruption.empty()) return interrupted_decode(read.interruption, source.path);
    return undecodable(source, prefix + std::string(message));
}

base::result<rgb_picture> decode_png(const byte_source& source, const std::vector<std::uint8_t>& bytes,
                                          const picture_facts& facts) {
    const std::vector<std::uint8_t> pixels_only = without_text_chunks(bytes);
    watched_bytes read;
    read.bytes = &pixels_only;
    std::unique_ptr<FILE, int (*)(FILE*)> stream(
            fopencookie(&read, "r", cookie_io_functions_t{read_watched, nullptr, nullptr, nullptr}), std::fclose);
    if (!stream) return undecodable(source, "PNG: cannot start reading");
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, stream.get()))
        return png_failure(source, read, "PNG: ", image.message);
    std::unique_ptr<png_image, void (*)(png_imagep)> reading(&image, png_image_free);
    if (image.width != facts.width || image.height != facts.height)
        return undecodable(source, "PNG: the header and the decoder disagree on the size");
    image.format = PNG_FORMAT_RGB;
    // Without a gAMA or sRGB chunk, 16-bit samples are sRGB values as 8-bit ones are, not linear light.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    rgb_picture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    const png_color white = {255, 255, 255};
    if (!png_image_finish_read(&image, &white, picture.pixels.data(), 0, nullptr))
        return png_failure(source, read, "PNG does not decode: ", image.message);
    // The samples are passed on as they are stored, so the file's profile still says what they mean.
    picture.profile = png_rgb_icc_profile(bytes, largest_jpeg_profile);
    return picture;
}

}  // namespace

base::result<rgb_picture> decode_picture(const byte_source& source, const picture_facts& facts,
                                         std::optional<picture_size> covering) {
    if (source.size > budgets::limit(budgets::picture_file_bytes))
        return undecodable(source, budgets::over(budgets::picture_file_bytes, source.size));
    if (auto refused = check_decoded_pixels(source.path, facts.width, facts.height)) return *refused;
    std::vector<std::uint8_t> bytes(std::size_t(source.size));
    if (auto failed = source.read_exactly(0, bytes.data(), bytes.size())) return *failed;
    switch (facts.format) {
        case picture_format::jpeg: return decode_jpeg(source, bytes, facts, covering);
        case picture_format::png: return decode_png(source, bytes, facts);
        // Libraries with no hook to end a decode: watched from here, the bytes theirs.
        case picture_format::heif:
            return decode_on_watched_thread(
                    [owned = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes)), path = source.path] {
                        return decode_heif(*owned, path);
                    },
                    source.path);
        default:
            return decode_on_watched_thread(
                    [owned = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes)), path = source.path] {
                        return decode_other_format(*owned, path);
                    },
                    source.path);
    }
}

}  // namespace photos
