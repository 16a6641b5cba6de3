#include "tests/viewer/apple_video_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "quicktime/linear_movie_writer.h"
#include "tests/support/test_files.h"

namespace {

using quicktime_testing::run_command;
using quicktime_testing::shell_quoted;

// A picture of every kind of block: flat runs longer than one opcode holds, blocks of two
// colours, and blocks of sixteen.
apple_video::picture mixed_picture(int width, int height) {
    apple_video::picture p{width, height, std::vector<std::uint16_t>(std::size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint16_t colour = std::uint16_t((x * 31 / width) << 10 | (y * 31 / height) << 5 | (x + y) % 32);
            if (y < 8) colour = 0x1234;                                       // 2 rows of 40 flat blocks
            else if (y < 16) colour = (x + y) % 3 ? 0x7c00 : 0x001f;         // two colours
            p.pixels[std::size_t(y) * width + x] = colour;
        }
    return p;
}

// ffmpeg's decoding of every frame, as 15-bit pixels. The unused top bit is dropped: ffmpeg leaves
// the four-colour form's flag in the pixels of that form's second colour.
std::vector<std::uint16_t> ffmpeg_pixels(const std::string& movie) {
    const auto decoded = run_command("ffmpeg -v error -i " + shell_quoted(movie) + " -f rawvideo -pix_fmt rgb555le -");
    EXPECT_EQ(decoded.exit_code, 0);
    std::vector<std::uint16_t> pixels(decoded.output.size() / 2);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint16_t((std::uint8_t(decoded.output[2 * i]) | std::uint8_t(decoded.output[2 * i + 1]) << 8) & 0x7fff);
    return pixels;
}

TEST(apple_video_encoder, ffmpeg_decodes_every_kind_of_block_to_the_very_pixels_encoded) {
    quicktime_testing::scratch_folder scratch;
    const int width = 160, height = 40;
    const apple_video::picture first = mixed_picture(width, height);
    apple_video::picture second = first;
    for (int y = 20; y < 24; ++y)
        for (int x = 80; x < 84; ++x) second.pixels[std::size_t(y) * width + x] = 0x7fff;  // one changed block

    const auto first_chunk = apple_video::encode_frame(first, nullptr);
    const auto second_chunk = apple_video::encode_frame(second, &first);
    // The unchanged blocks are skipped: the second frame is a few bytes.
    EXPECT_LT(second_chunk.size(), 32u);
    EXPECT_EQ(first_chunk[0], 0xe1);

    quicktime::linear_movie_format format;
    format.codec = quicktime::make_code("rpza");
    format.width = width;
    format.height = height;
    format.depth = 16;
    auto writer = quicktime::linear_movie_writer::create(scratch / "video.mov", format);
    ASSERT_TRUE(writer);
    ASSERT_FALSE(writer->append_sample(first_chunk.data(), first_chunk.size(), 60));
    ASSERT_FALSE(writer->append_sample(second_chunk.data(), second_chunk.size(), 60));
    ASSERT_FALSE(writer->finish());

    std::vector<std::uint16_t> expected = first.pixels;
    expected.insert(expected.end(), second.pixels.begin(), second.pixels.end());
    const std::vector<std::uint16_t> decoded = ffmpeg_pixels(scratch / "video.mov");
    ASSERT_EQ(decoded.size(), expected.size());
    const auto [got, wanted] = std::mismatch(decoded.begin(), decoded.end(), expected.begin());
    const std::ptrdiff_t at = got - decoded.begin(), pixels = width * height;
    EXPECT_TRUE(got == decoded.end()) << "frame " << at / pixels << ", x " << at % pixels % width << ", y "
                                      << at % pixels / width << ": " << *got << " decoded, " << *wanted << " encoded";
}

}  // namespace
