// libheif behind decoding/heif_library.h; lcms2 for the profile of an nclx box.
#include <lcms2.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "decoding/heif_library.h"

namespace decoding {

namespace {

struct heif_release {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(heif_image* i) const { heif_image_release(i); }
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// The largest ICC profile carried over: a JPEG's APP2 chunks hold at most 255 x 65519 bytes.
constexpr std::size_t max_profile_bytes = 255 * 65519;

// Whether bytes are an ICC profile of RGB values whose header tells its size truly.
bool rgb_icc_profile(const std::string& bytes) {
    if (bytes.size() < 128 || bytes.size() > max_profile_bytes || bytes.compare(16, 4, "RGB ") != 0) return false;
    const auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[i])); };
    return (byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3)) == bytes.size();
}

// The transfer of an nclx box (ITU-T H.273 numbers) as a parametric curve of lcms2 (type 4:
// Y = ((a X + b)^g above d, c X below), from the code value to linear light; nothing for the
// HDR transfers (PQ, HLG), which no such curve of display light describes.
bool transfer_curve(std::uint16_t transfer, double (&parameters)[5]) {
    switch (transfer) {
        case 1: case 6: case 14: case 15:  // BT.709, BT.601, BT.2020: one curve
            parameters[0] = 1 / 0.45, parameters[1] = 1 / 1.099, parameters[2] = 0.099 / 1.099,
            parameters[3] = 1 / 4.5, parameters[4] = 0.081;
            return true;
        case 4: case 5: case 8:  // gamma 2.2, gamma 2.8, linear
            parameters[0] = transfer == 4 ? 2.2 : transfer == 5 ? 2.8 : 1.0;
            parameters[1] = 1, parameters[2] = 0, parameters[3] = 0, parameters[4] = 0;
            return true;
        case 2: case 13:  // unspecified (taken as sRGB, as browsers do), sRGB
            parameters[0] = 2.4, parameters[1] = 1 / 1.055, parameters[2] = 0.055 / 1.055,
            parameters[3] = 1 / 12.92, parameters[4] = 0.04045;
            return true;
        default: return false;
    }
}

// An ICC profile of the primaries, white point and transfer an nclx box states, made by lcms2;
// empty for sRGB's own (the primaries of BT.709 and the sRGB transfer), which needs none.
std::string nclx_profile(const heif_color_profile_nclx& nclx) {
    const auto primaries_code = std::uint16_t(nclx.color_primaries);
    const auto transfer = std::uint16_t(nclx.transfer_characteristics);
    const bool srgb_primaries = primaries_code == 1 || primaries_code == 2;
    const bool srgb_transfer = transfer == 13 || transfer == 2;
    double parameters[5];
    if ((srgb_primaries && srgb_transfer) || !transfer_curve(transfer, parameters)) return {};
    const cmsCIExyY white{nclx.color_primary_white_x, nclx.color_primary_white_y, 1.0};
    const cmsCIExyYTRIPLE primaries{{nclx.color_primary_red_x, nclx.color_primary_red_y, 1.0},
                                    {nclx.color_primary_green_x, nclx.color_primary_green_y, 1.0},
                                    {nclx.color_primary_blue_x, nclx.color_primary_blue_y, 1.0}};
    for (const cmsCIExyY& xy : {white, primaries.Red, primaries.Green, primaries.Blue})
        if (!(xy.x > 0 && xy.x < 1 && xy.y > 0 && xy.y < 1)) return {};
    std::unique_ptr<cmsToneCurve, void (*)(cmsToneCurve*)> curve(cmsBuildParametricToneCurve(nullptr, 4, parameters),
                                                                 cmsFreeToneCurve);
    if (!curve) return {};
    cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
    std::unique_ptr<void, cmsBool (*)(cmsHPROFILE)> made(cmsCreateRGBProfile(&white, &primaries, curves),
                                                         cmsCloseProfile);
    if (!made) return {};
    std::unique_ptr<cmsMLU, void (*)(cmsMLU*)> description(cmsMLUalloc(nullptr, 1), cmsMLUfree);
    const std::string name =
            "HEIF nclx: primaries " + std::to_string(primaries_code) + ", transfer " + std::to_string(transfer);
    if (!description || !cmsMLUsetASCII(description.get(), "en", "US", name.c_str()) ||
        !cmsWriteTag(made.get(), cmsSigProfileDescriptionTag, description.get()))
        return {};
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(made.get(), nullptr, &size) || size == 0) return {};
    std::string profile(size, '\0');
    if (!cmsSaveProfileToMem(made.get(), profile.data(), &size)) return {};
    return profile;
}

// The profile the decoded RGB is in, as heif_library::decode tells it.
std::string colour_profile(const heif_image_handle* handle) {
    switch (heif_image_handle_get_color_profile_type(handle)) {
        case heif_color_profile_type_prof:
        case heif_color_profile_type_rICC: {
            std::string raw(heif_image_handle_get_raw_color_profile_size(handle), '\0');
            if (raw.empty() || raw.size() > max_profile_bytes ||
                heif_image_handle_get_raw_color_profile(handle, raw.data()).code != heif_error_Ok)
                return {};
            return rgb_icc_profile(raw) ? raw : std::string();
        }
        case heif_color_profile_type_nclx: {
            heif_color_profile_nclx* nclx = nullptr;
            if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx) return {};
            std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> held(
                    nclx, heif_nclx_color_profile_free);
            return nclx_profile(*nclx);
        }
        default: return {};
    }
}

heif_outcome unreadable(std::string& failure, const std::string& what, const heif_error& error) {
    failure = what + ": " + error.message;
    return heif_outcome::unreadable;
}

heif_outcome decode(const std::uint8_t* data, std::size_t size, std::uint32_t max_side, std::uint64_t max_pixels,
                    picture& out, std::string& profile, int& width, int& height, std::string& failure) {
    std::unique_ptr<heif_context, heif_release> context(heif_context_alloc());
    if (!context) {
        failure = "libheif cannot start";
        return heif_outcome::unreadable;
    }
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr);
    if (error.code != heif_error_Ok) return unreadable(failure, "cannot be read", error);
    heif_image_handle* primary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primary);
    if (error.code != heif_error_Ok) return unreadable(failure, "no primary image", error);
    std::unique_ptr<heif_image_handle, heif_release> handle(primary);
    // The size once turned, as libheif hands it over.
    width = heif_image_handle_get_width(handle.get());
    height = heif_image_handle_get_height(handle.get());
    const std::uint64_t pixels = std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0));
    if (width <= 0 || height <= 0 || std::uint32_t(width) > max_side || std::uint32_t(height) > max_side ||
        pixels > max_pixels)
        return heif_outcome::too_large;
    std::unique_ptr<heif_decoding_options, heif_release> options(heif_decoding_options_alloc());
    heif_image* decoded = nullptr;
    error = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options.get());
    if (error.code != heif_error_Ok) return unreadable(failure, "does not decode", error);
    std::unique_ptr<heif_image, heif_release> image(decoded);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || heif_image_get_width(image.get(), heif_channel_interleaved) != width ||
        heif_image_get_height(image.get(), heif_channel_interleaved) != height || stride < width * 3) {
        failure = "the decoded picture is not the size announced";
        return heif_outcome::unreadable;
    }
    profile = colour_profile(handle.get());
    out.width = width;
    out.height = height;
    out.channels = 3;
    out.pixels.resize(std::size_t(pixels) * 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(&out.pixels[std::size_t(y) * width * 3], plane + std::size_t(y) * std::size_t(stride),
                    std::size_t(width) * 3);
    return heif_outcome::decoded;
}

const heif_library the_library = {heif_library_version, decode};

}  // namespace

}  // namespace decoding

// Typed as the loader calls it, which cannot know the type it serves.
extern "C" __attribute__((visibility("default"))) const void* gyrolume_heif_library() {
    return &decoding::the_library;
}
