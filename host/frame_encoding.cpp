#include "host/frame_encoding.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <memory>

#include "host/scene_tree.h"

namespace host {

namespace {

// Makes out hold at least `bytes`; a buffer that already does is not cleared again.
std::uint8_t* room(std::vector<std::uint8_t>& out, std::size_t bytes) {
    if (out.size() < bytes) out.resize(bytes);
    return out.data();
}

std::size_t encode_jpeg_into(const std::uint8_t* rgb, int width, int height, int quality,
                             std::vector<std::uint8_t>& out) {
    std::unique_ptr<void, int (*)(tjhandle)> compressor(tjInitCompress(), tjDestroy);
    if (!compressor) throw host_error("cannot start the JPEG encoder");
    // The encoder grows a buffer of its own as the data come; copied out, the sample takes
    // only its size.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // 4:2:0 chroma, as Photo-JPEG players expect of baseline frames.
    int failed = tjCompress2(compressor.get(), rgb, width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420,
                             std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT);
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
    if (failed) throw host_error(std::string("JPEG encoding failed: ") + tjGetErrorStr2(compressor.get()));
    out.assign(jpeg, jpeg + size);
    return size;
}

png_image png_header(int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    return image;
}

// Into out, which holds PNG_IMAGE_PNG_SIZE_MAX bytes: room for the worst case, so that the
// image is compressed once rather than measured first.
std::size_t write_png(const std::uint8_t* rgb, int width, int height, std::uint8_t* out) {
    png_image image = png_header(width, height);
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    if (!png_image_write_to_memory(&image, out, &size, 0, rgb, 0, nullptr))
        throw host_error(std::string("PNG encoding failed: ") + image.message);
    return size;
}

std::size_t png_size_max(int width, int height) {
    png_image image = png_header(width, height);
    return PNG_IMAGE_PNG_SIZE_MAX(image);
}

}  // namespace

std::vector<std::uint8_t> encode_jpeg(const std::uint8_t* rgb, int width, int height, int quality) {
    std::vector<std::uint8_t> bytes;
    bytes.resize(encode_jpeg_into(rgb, width, height, quality, bytes));
    return bytes;
}

std::vector<std::uint8_t> encode_png(const std::uint8_t* rgb, int width, int height) {
    // Left uninitialised, so that only the pages the compressed image fills are touched: a
    // contact sheet's worst case is hundreds of megabytes.
    std::unique_ptr<std::uint8_t[]> scratch(new std::uint8_t[png_size_max(width, height)]);
    std::size_t size = write_png(rgb, width, height, scratch.get());
    return std::vector<std::uint8_t>(scratch.get(), scratch.get() + size);
}

std::size_t encode_rgb8(const std::uint8_t* rgb, int width, int height, const frame_encoding& encoding,
                        std::vector<std::uint8_t>& out) {
    if (encoding.codec == frame_codec::jpeg) return encode_jpeg_into(rgb, width, height, encoding.jpeg_quality, out);
    return write_png(rgb, width, height, room(out, png_size_max(width, height)));
}

std::vector<std::uint8_t> encode_frame(const image_buffer& frame, const frame_encoding& encoding) {
    std::vector<std::uint8_t> bytes;
    bytes.resize(encode_rgb8(to_rgb8(frame).data(), frame.width, frame.height, encoding, bytes));
    return bytes;
}

}  // namespace host
