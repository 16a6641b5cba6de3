// The frame encoders on systems with libjpeg-turbo and libpng.
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <memory>

#include "host/movie_output/frame_encoding.h"
#include "host/host_error.h"

namespace host {

std::vector<std::uint8_t> encode_jpeg(const std::uint8_t* rgb, int width, int height, int quality) {
    std::unique_ptr<void, int (*)(tjhandle)> compressor(tjInitCompress(), tjDestroy);
    if (!compressor) throw host_error("cannot start the JPEG encoder");
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // 4:2:0 chroma, as Photo-JPEG players expect of baseline frames.
    int failed = tjCompress2(compressor.get(), rgb, width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420,
                             std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT);
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
    if (failed) throw host_error(std::string("JPEG encoding failed: ") + tjGetErrorStr2(compressor.get()));
    return std::vector<std::uint8_t>(jpeg, jpeg + size);
}

std::vector<std::uint8_t> encode_png(const std::uint8_t* rgb, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // Room for the worst case, so that the image is compressed once rather than measured
    // first; left uninitialised, so that only the pages the compressed image fills are
    // touched (a contact sheet's worst case is hundreds of megabytes).
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::unique_ptr<std::uint8_t[]> scratch(new std::uint8_t[size]);
    if (!png_image_write_to_memory(&image, scratch.get(), &size, 0, rgb, 0, nullptr))
        throw host_error(std::string("PNG encoding failed: ") + image.message);
    return std::vector<std::uint8_t>(scratch.get(), scratch.get() + size);
}

}  // namespace host
