// Writes the picture fuzzer's seed corpus: JPEG and PNG files of our encoders, one with an Exif
// orientation, and forged headers. Usage: make_picture_corpus FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/picture_forge.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_picture_corpus FOLDER\n");
        return 2;
    }
    using namespace photos_forge;
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder);
    auto save = [&](const std::string& name, const bytes& content) {
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    };
    save("baseline.jpg", baseline_jpeg(16, 8));
    // The first argument of exif_tiff is the orientation; the second chooses the byte order, false
    // giving the big-endian form used in the next file.
    save("rotated.jpg", with_exif(baseline_jpeg(8, 16), exif_tiff(6, true)));
    save("rotated_big_endian.jpg", with_exif(baseline_jpeg(8, 8), exif_tiff(8, false)));
    save("exif.tiff", exif_tiff(3, true));
    save("small.png", png_file(8, 8));
    // The header is well formed, but four zero bytes are no zlib stream, so the fault lies in the
    // pixel data, behind the header.
    save("sixteen_bit.png", cat({png_signature(), png_ihdr(2, 2, 16, 2), png_chunk("IDAT", bytes(4, 0)),
                                 png_chunk("IEND", {})}));
    // Only the RIFF and chunk headers, with both sizes zero. RIFF sizes are little-endian, but
    // zero reads the same from be32.
    save("webp", cat({text("RIFF"), be32(0), text("WEBPVP8 "), be32(0)}));
    return 0;
}
