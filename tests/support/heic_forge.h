#pragma once
// HEIC photos made with libheif's own encoder (libx265), for the tests of their reading.
#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/picture_forge.h"

namespace photos_forge {

// The colours a HEIC photo says its values are in: an ICC profile (a 'prof' box), or the
// primaries and transfer of an 'nclx' box (ITU-T H.273 numbers, 0: none), or neither.
struct heic_colour {
    std::vector<std::uint8_t> icc;
    std::uint16_t primaries = 0, transfer = 0;
};

// A HEIC photo from libheif's own encoder, stored `width` x `height` with a red marker at its top
// left, its container asking for the turn `orientation` (as Exif numbers them).
inline std::vector<std::uint8_t> heic(int width, int height, heif_orientation orientation,
                                      const heic_colour& colour = {}) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    EXPECT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const photos_forge::bytes rgb = photos_forge::gradient_rgb(width, height);
    for (int y = 0; y < height; ++y) std::copy_n(&rgb[std::size_t(y) * width * 3], width * 3, plane + y * stride);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    if (!colour.icc.empty()) {
        EXPECT_EQ(heif_image_set_raw_color_profile(image, "prof", colour.icc.data(), colour.icc.size()).code,
                  heif_error_Ok);
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (colour.primaries != 0) {
        // As a phone writes it: full-range YCbCr of BT.601's matrix.
        nclx = heif_nclx_color_profile_alloc();
        heif_nclx_color_profile_set_color_primaries(nclx, colour.primaries);
        heif_nclx_color_profile_set_transfer_characteristics(nclx, colour.transfer);
        heif_nclx_color_profile_set_matrix_coefficients(nclx, 6);
        nclx->full_range_flag = 1;
        EXPECT_EQ(heif_image_set_nclx_color_profile(image, nclx).code, heif_error_Ok);
        options->output_nclx_profile = nclx;
        options->macOS_compatibility_workaround_no_nclx_profile = 0;  // which would leave the box out
    }
    EXPECT_EQ(heif_context_encode_image(context, image, encoder, options, nullptr).code, heif_error_Ok);
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* to) {
                           auto* out = static_cast<std::vector<std::uint8_t>*>(to);
                           out->insert(out->end(), static_cast<const std::uint8_t*>(data),
                                       static_cast<const std::uint8_t*>(data) + size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                       }};
    std::vector<std::uint8_t> out;
    EXPECT_EQ(heif_context_write(context, &writer, &out).code, heif_error_Ok);
    heif_encoding_options_free(options);
    if (nclx) heif_nclx_color_profile_free(nclx);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}

}  // namespace photos_forge
