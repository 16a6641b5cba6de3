// The JPEG decode through libjpeg's interface with the watch checked between rows and scans,
// beside TurboJPEG's own decode of the same file: the best of five, for a camera's baseline frame
// and a progressive one, whole and at 1/4 scale. Prints a table.
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "photos/jpeg_decoder.h"

namespace {

// Makes a JPEG of a colour gradient with noise on it, at quality 90 with 4:2:0 chroma. The pixels
// depend on nothing but the position and the size, so repeated runs decode the same picture.
std::vector<unsigned char> camera_jpeg(int width, int height, int flags) {
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(std::size_t(y) * width + x) * 3];
            // The shift keeps the top 5 of 32 bits, so the noise is 0 to 31.
            const unsigned noise = unsigned(x * 2654435761u ^ y * 40503u) >> 27;
            p[0] = (unsigned char)(x * 255 / width + noise);
            p[1] = (unsigned char)(y * 255 / height + noise);
            p[2] = (unsigned char)((x + y) * 127 / (width + height) + noise);
        }
    tjhandle compressor = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer TurboJPEG allocates the output itself, so it has to be released with
    // tjFree, after the copy below. A pitch of 0 means rows without padding.
    tjCompress2(compressor, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 90, flags);
    std::vector<unsigned char> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(compressor);
    return jpeg;
}

// Keeps the shortest run, not the mean, since other work on the machine can only lengthen a run.
template <typename F>
double best_of_five(F&& run) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main() {
    const int width = 6000, height = 4000;
    std::printf("| picture | scale | TurboJPEG s | watched s | watched / TurboJPEG | goal |\n|---|---|---:|---:|---:|---|\n");
    double worst = 0;
    for (const auto& [name, flags] : {std::pair{"baseline 6000x4000", 0}, std::pair{"progressive 6000x4000", TJFLAG_PROGRESSIVE}}) {
        const std::vector<unsigned char> jpeg = camera_jpeg(width, height, flags);
        for (const int denom : {1, 4}) {
            // Rounded up, as libjpeg sizes a scaled picture: 6000 at 1/4 gives (6000 + 3) / 4 =
            // 1500.
            const int w = (width + denom - 1) / denom, h = (height + denom - 1) / denom;
            std::vector<unsigned char> pixels(std::size_t(w) * h * 3);
            tjhandle decompressor = tjInitDecompress();
            // The handle is made before the clock starts, so its set-up is not part of TurboJPEG's
            // time.
            const double turbo = best_of_five([&] {
                tjDecompress2(decompressor, jpeg.data(), jpeg.size(), pixels.data(), w, 0, h, TJPF_RGB,
                              TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING);
            });
            tjDestroy(decompressor);
            // Decodes into the same buffer at the same size as TurboJPEG did, so that the two
            // times can be divided.
            const double watched = best_of_five([&] {
                photos::decode_jpeg_into({reinterpret_cast<const char*>(jpeg.data()), jpeg.size()},
                                         {pixels.data(), std::uint32_t(w), std::uint32_t(h), false, 1, denom});
            });
            worst = std::max(worst, watched / turbo);
            // The goal is only printed: a ratio above it changes neither the run nor the exit
            // code.
            std::printf("| %s | 1/%d | %.3f | %.3f | %.2f | at most 1.05 |\n", name, denom, turbo, watched, watched / turbo);
        }
    }
    std::printf("\nworst ratio %.2f\n", worst);
    return 0;
}
