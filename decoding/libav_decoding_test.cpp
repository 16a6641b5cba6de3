// The decoding library as its users load it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "decoding/decoding_loader.h"
#include "tests/support/test_files.h"

namespace decoding {
namespace {

using quicktime_testing::run_command;
using quicktime_testing::scratch_folder;
using quicktime_testing::shell_quoted;

// ADD_FAILURE records the reason and lets the function go on, as a function that returns a value
// cannot use gtest's fatal assertions. The static empty library gives the returned reference
// something that outlives the call.
const library& loaded() {
    std::string failure;
    const library* decoders = load_library(failure);
    if (!decoders) ADD_FAILURE() << failure;
    static const library none{};
    return decoders ? *decoders : none;
}

// ffmpeg's own decoding of a picture file as 8-bit RGB or RGBA.
std::vector<std::uint8_t> ffmpeg_rgb(const std::string& path, const char* pixel_format, const std::string& filter = "") {
    // The filter goes in unquoted after the input, so it must be complete ffmpeg options. The raw
    // output has no header: a 64 x 48 picture as rgb24 is 64 * 48 * 3 = 9216 bytes.
    const auto decoded = run_command("ffmpeg -v error -i " + shell_quoted(path) + " " + filter +
                                     " -frames:v 1 -f rawvideo -pix_fmt " + pixel_format + " -");
    EXPECT_EQ(decoded.exit_code, 0);
    return {decoded.output.begin(), decoded.output.end()};
}

// The mean is taken per byte, not per pixel. Buffers of different sizes, or empty ones, give 1e9,
// so a decoding that failed or has the wrong channel count cannot pass a small bound.
double mean_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

struct still_case {
    const char* name;
    const char* ffmpeg_output;  // the file ffmpeg writes, by its extension, and its options
    bool alpha;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of still_case.
void PrintTo(const still_case& c, std::ostream* out) { *out << c.name; }

class decode_still_of : public ::testing::TestWithParam<still_case> {};

TEST_P(decode_still_of, gives_the_pixels_ffmpeg_decodes) {
    scratch_folder folder;
    const std::string path = folder / GetParam().ffmpeg_output;
    // The mixer halves the alpha that format=rgba adds, so a decoder that drops transparency or
    // makes it opaque shows up in the comparison.
    const std::string source = GetParam().alpha ? "testsrc2=size=64x48,format=rgba,colorchannelmixer=aa=0.5" : "testsrc2=size=64x48";
    ASSERT_EQ(run_command("ffmpeg -v error -y -f lavfi -i " + source + " -frames:v 1 " + shell_quoted(path)).exit_code, 0);
    const auto bytes = quicktime_testing::read_bytes(path);
    picture out;
    std::string failure;
    ASSERT_TRUE(loaded().decode_still(bytes.data(), bytes.size(), 1 << 20, true, out, failure)) << failure;
    EXPECT_EQ(out.width, 64);
    EXPECT_EQ(out.height, 48);
    // The same arguments are passed for opaque pictures, which must still come out with three
    // channels.
    EXPECT_EQ(out.channels, GetParam().alpha ? 4 : 3);
    // Half a level per byte on average leaves room for rounding in the colour conversion, but not
    // for shifted or swapped channels.
    EXPECT_LE(mean_difference(out.pixels, ffmpeg_rgb(path, GetParam().alpha ? "rgba" : "rgb24")), 0.5);
}

INSTANTIATE_TEST_SUITE_P(formats, decode_still_of,
                         ::testing::Values(still_case{"tiff", "picture.tiff", false},
                                           still_case{"webp", "picture.webp", false},
                                           still_case{"png_with_alpha", "picture.png", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(decode_still, refuses_a_picture_larger_than_allowed_and_bytes_of_no_picture) {
    scratch_folder folder;
    const std::string path = folder / "picture.tiff";
    ASSERT_EQ(run_command("ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48 -frames:v 1 " + shell_quoted(path)).exit_code, 0);
    const auto bytes = quicktime_testing::read_bytes(path);
    picture out;
    std::string failure;
    // One pixel below the picture's 3072, so the limit is tested right at its edge.
    EXPECT_FALSE(loaded().decode_still(bytes.data(), bytes.size(), 64 * 48 - 1, false, out, failure));
    EXPECT_EQ(failure, "the picture of 64 x 48 pixels is larger than the 3071 pixels allowed");
    const std::vector<std::uint8_t> noise(100, 0x5a);
    EXPECT_FALSE(loaded().decode_still(noise.data(), noise.size(), 1 << 20, false, out, failure));
    EXPECT_NE(failure, "");
}

}  // namespace
}  // namespace decoding
