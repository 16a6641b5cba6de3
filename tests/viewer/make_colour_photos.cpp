// Writes two photos of one colour each into the folder given: adobe_rgb.jpg, whose values mean
// Adobe RGB (1998) by the ICC profile lcms2 makes for it, and cmyk.jpg, inks as libjpeg-turbo
// writes them (YCCK, with Adobe's segment). Browsers show each in colours that its bytes alone
// do not say.
#include <lcms2.h>
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "photos/jpeg_colour.h"

namespace {

std::string jpeg_of(const std::vector<unsigned char>& pixels, int width, int height, int format) {
    tjhandle compressor = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(compressor, pixels.data(), width, 0, height, format, &out, &size, TJSAMP_444, 95, 0) != 0) {
        std::fprintf(stderr, "make_colour_photos: %s\n", tjGetErrorStr2(compressor));
        std::exit(1);
    }
    std::string jpeg(reinterpret_cast<char*>(out), size);
    tjFree(out);
    tjDestroy(compressor);
    return jpeg;
}

std::vector<unsigned char> solid(int width, int height, std::vector<unsigned char> colour) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
    return pixels;
}

// Adobe RGB (1998): its primaries and white, and a gamma of 563/256.
std::string adobe_rgb_profile() {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(gamma);
    return bytes;
}

void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_colour_photos FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int width = 64, height = 48;
    // A green that Adobe RGB holds well outside sRGB's: its values differ much from the colour shown.
    write(folder + "/adobe_rgb.jpg",
          photos::with_icc_profile(jpeg_of(solid(width, height, {40, 160, 89}), width, height, TJPF_RGB),
                                   adobe_rgb_profile()));
    // Inks stored inverted: this is the brown of sRGB (120, 60, 30) under no black.
    write(folder + "/cmyk.jpg", jpeg_of(solid(width, height, {120, 60, 30, 255}), width, height, TJPF_CMYK));
    return 0;
}
