#include "host/movie_output/frame_encoding.h"

#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdlib>

#include "host/render/srgb.h"
#include "host/render/tone_curve.h"

namespace host {
namespace {

image_buffer gradient(int w, int h) {
    image_buffer image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.at(x, y) = {x / float(w - 1), y / float(h - 1), 0.5f};
    return image;
}

TEST(frame_encoding, png_is_lossless) {
    image_buffer image = gradient(37, 21);
    std::vector<std::uint8_t> png = encode_frame(image, {frame_codec::png, 0});
    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, png.data(), png.size()));
    decoded.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(decoded));
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(decoded.width, 37u);
    EXPECT_EQ(rgb, to_rgb8(image));
}

// Mean absolute difference per channel after a JPEG round trip at the given quality.
double jpeg_error(int quality) {
    image_buffer image = gradient(64, 48);
    std::vector<std::uint8_t> jpeg = encode_frame(image, {frame_codec::jpeg, quality});
    tjhandle decompressor = tjInitDecompress();
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    EXPECT_EQ(tjDecompressHeader3(decompressor, jpeg.data(), jpeg.size(), &w, &h, &subsampling, &colourspace), 0);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    EXPECT_EQ(tjDecompress2(decompressor, jpeg.data(), jpeg.size(), rgb.data(), w, 0, h, TJPF_RGB, 0), 0);
    tjDestroy(decompressor);
    std::vector<std::uint8_t> original = to_rgb8(image);
    double sum = 0;
    for (std::size_t i = 0; i < rgb.size(); ++i) sum += std::abs(int(rgb[i]) - int(original[i]));
    return sum / rgb.size();
}

TEST(frame_encoding, jpeg_keeps_the_image_closer_at_higher_quality) {
    double fine = jpeg_error(95), coarse = jpeg_error(5);
    EXPECT_LT(fine, 2.0);
    EXPECT_GT(coarse, fine);
}

// The whole image's conversion, which runs in blocks, gives each channel what the curve
// gives it alone.
TEST(image_buffer, converts_every_channel_as_the_curve_does_wherever_it_lies) {
    struct channel_case {
        const char* what;
        float value;
    };
    const std::vector<channel_case> cases = {
        {"zero", 0.0f},
        {"one", 1.0f},
        {"a half", 0.5f},
        {"on the linear segment", 0.002f},
        {"negative", -0.25f},
        {"above one", 7.0f},
        {"infinity", INFINITY},
        {"minus infinity", -INFINITY},
        {"not a number", NAN},
        {"largest float", 3.4e38f},
    };
    // One value alone, as the remainder after the blocks of channels.
    auto alone = [](float value) {
        std::uint8_t byte = 0;
        linear_to_display8(&value, &byte, 1);
        return int(byte);
    };
    const int grey = alone(0.2f);
    ASSERT_EQ(grey, linear_to_srgb8(0.2f));  // below the tone curve's knee, plain sRGB
    // 100 pixels: whole blocks of channels first, then a remainder; each case goes to every
    // place among grey neighbours.
    for (const channel_case& c : cases) {
        for (std::size_t place = 0; place < 300; ++place) {
            std::vector<host_pixel> pixels(100, host_pixel{0.2f, 0.2f, 0.2f});
            reinterpret_cast<float*>(pixels.data())[place] = c.value;
            std::vector<std::uint8_t> bytes(300, 7);
            to_rgb8(pixels.data(), pixels.size(), bytes.data());
            for (std::size_t i = 0; i < bytes.size(); ++i)
                ASSERT_EQ(int(bytes[i]), i == place ? alone(c.value) : grey)
                    << c.what << " at channel " << place;
        }
    }
}

TEST(image_buffer, converts_linear_light_to_srgb_bytes_through_the_tone_curve_rounded_and_clamped) {
    image_buffer image(3, 1);
    image.at(0, 0) = {-0.5f, 0.0f, 0.5f};
    image.at(1, 0) = {1.0f, 2.0f, 0.2140f};  // 0.2140 is sRGB 128/255 in linear light
    image.at(2, 0) = {0.999f, 0.002f, std::nanf("")};
    // 0.5 → 1.055 · 0.5^(1/2.4) − 0.055 = 0.7354 → 187.5; 0.002 on the linear segment: 12.92 · 0.002 · 255 = 6.6.
    // Above the knee the highlights roll off: 1 → 0.6 + 0.4 · (1 − e^−1) = 0.8528 → 237; 2 → 0.988 → 254.
    std::vector<std::uint8_t> bytes = to_rgb8(image);
    std::vector<int> expected{0, 0, 188, 237, 254, 128, 237, 7, 0};
    ASSERT_EQ(bytes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(bytes[i], expected[i], 1) << i;
    EXPECT_EQ(bytes[0], 0);
    EXPECT_LT(bytes[3], bytes[4]);  // not clipped alike
}

}  // namespace
}  // namespace host
