/*
 * Checks read_page_frames and decoder_name on whole movies rather than on hand-made tables.
 * ffmpeg_movie has the ffmpeg command write a six-frame file into a scratch folder, and frames_of
 * parses the bytes and asks for the first track's frames under a given budget. The cases cover
 * samples kept as they are, pictures encoded anew, the fall from PNG to JPEG, and refusals with
 * their exact wording. Running them takes an ffmpeg with the encoders named here and a decoding
 * library that loads.
 */
#include "viewer/page_frames.h"

#include <gtest/gtest.h>

#include "decoding/decoding_loader.h"
#include "quicktime/linear_movie_writer.h"
#include "quicktime/movie_file_reader.h"
#include "tests/support/test_files.h"

namespace viewer {
namespace {

using quicktime_testing::run_command;
using quicktime_testing::scratch_folder;
using quicktime_testing::shell_quoted;

// Six frames of ffmpeg's test pattern with `codec`, read back whole.
std::vector<std::uint8_t> ffmpeg_movie(const scratch_folder& folder, const std::string& codec,
                                       const std::string& source = "testsrc2=size=64x48:rate=10") {
    // `codec` goes into the command unquoted on purpose: callers add further options to it, as in
    // "mjpeg -vtag mjpa".
    const std::string path = folder / "movie.mov";
    const auto made = run_command("ffmpeg -v error -y -f lavfi -i " + source + " -frames:v 6 -c:v " + codec +
                                  " -an " + shell_quoted(path) + " 2>&1");
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // ffmpeg's messages, sent to the same output, explain a failure.
    EXPECT_EQ(made.exit_code, 0) << made.output;
    return quicktime_testing::read_bytes(path);
}

// `file` has to outlive the result, since kept frames point into it. The parsed movie may go at
// the end of this function: frames refer to `file` or own their bytes.
base::result<page_frames> frames_of(const std::vector<std::uint8_t>& file, std::uint64_t budget) {
    auto movie = quicktime::read_movie_bytes(file, "");
    if (!movie) return movie.failure();
    return read_page_frames(movie->tracks.front(), file, budget);
}

// Bytes shorter than the signature compare unequal, so an empty picture fails the check.
bool starts_with(std::string_view bytes, std::string_view signature) { return bytes.compare(0, signature.size(), signature) == 0; }

// The parameter is the format code that ffmpeg writes; the encoder stays the same, so the cases
// differ in how the samples are labelled.
class jpeg_based_frames : public testing::TestWithParam<const char*> {};

TEST_P(jpeg_based_frames, are_kept_as_they_are) {
    scratch_folder folder;
    const auto file = ffmpeg_movie(folder, std::string("mjpeg -vtag ") + GetParam());
    auto frames = frames_of(file, 1 << 20);
    ASSERT_TRUE(frames.ok()) << base::describe(frames.failure());
    EXPECT_FALSE(frames->transcoded);
    ASSERT_EQ(frames->frames.size(), 6u);
    const std::string_view first = frames->frames[0].bytes;
    EXPECT_STREQ(frames->frames[0].type, "image/jpeg");
    // The sample itself, found where the file holds it.
    EXPECT_NE(std::string(file.begin(), file.end()).find(first), std::string::npos);
}

// Photo-JPEG, Motion-JPEG A and the OpenDML wrapper.
INSTANTIATE_TEST_SUITE_P(codecs, jpeg_based_frames, testing::Values("jpeg", "mjpa", "dmb1"));

TEST(page_frames, motion_jpeg_pictures_of_another_size_than_the_frame_are_decoded_and_encoded_again) {
    scratch_folder folder;
    auto file = ffmpeg_movie(folder, "mjpeg -vtag mjpa");
    // Described twice as wide as its pictures: not what the frame shows.
    const std::string bytes(file.begin(), file.end());
    // The code stands at byte 4 of the sample description, so 28 bytes further on is byte 32, the
    // width. The big-endian bytes 0 and 128 make it 128, while the pictures are 64 wide.
    const std::size_t format = bytes.find("mjpa");
    ASSERT_NE(format, std::string::npos);
    file[format + 28] = 0;
    file[format + 29] = 128;
    auto frames = frames_of(file, 1 << 20);
    ASSERT_TRUE(frames.ok()) << base::describe(frames.failure());
    // The pictures themselves are sound JPEG; the mismatch in size alone takes them off the
    // untouched path.
    EXPECT_TRUE(frames->transcoded);
    EXPECT_EQ(frames->frames.size(), 6u);
}

TEST(page_frames, shows_a_lossless_codec_as_png_while_it_fits_and_as_jpeg_beyond) {
    scratch_folder folder;
    // Noisy enough that JPEG pictures are smaller than PNG ones.
    const auto file = ffmpeg_movie(folder, "qtrle", "testsrc2=size=160x120:rate=10,noise=alls=40:allf=t");
    auto roomy = frames_of(file, 1 << 20);
    ASSERT_TRUE(roomy.ok()) << base::describe(roomy.failure());
    EXPECT_TRUE(roomy->transcoded);
    ASSERT_EQ(roomy->frames.size(), 6u);
    // The last frame is examined, so the format has to hold to the end of the track.
    EXPECT_STREQ(roomy->frames[5].type, "image/png");
    EXPECT_TRUE(starts_with(roomy->frames[5].bytes, "\x89PNG"));
    // Adds up the same bytes that the budget is compared with.
    std::uint64_t png_bytes = 0;
    for (const page_frame& f : roomy->frames) png_bytes += f.bytes.size();

    // One byte less than the PNG pictures need: the PNG attempt passes the budget and is refused,
    // and the JPEG attempt has to fit into the same budget.
    auto tight = frames_of(file, png_bytes - 1);
    ASSERT_TRUE(tight.ok()) << base::describe(tight.failure());
    EXPECT_STREQ(tight->frames[5].type, "image/jpeg");
    EXPECT_TRUE(starts_with(tight->frames[5].bytes, "\xff\xd8\xff"));
}

TEST(page_frames, shows_a_lossy_codec_as_jpeg_and_refuses_frames_beyond_the_budget) {
    scratch_folder folder;
    const auto file = ffmpeg_movie(folder, "cinepak");
    auto frames = frames_of(file, 1 << 20);
    ASSERT_TRUE(frames.ok()) << base::describe(frames.failure());
    EXPECT_STREQ(frames->frames[0].type, "image/jpeg");
    // 100 bytes do not hold even one JPEG picture, and a lossy codec has no other format to fall
    // back on. As 100 is no whole number of mebibytes, the message counts in bytes.
    auto refused = frames_of(file, 100);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().reason, "its frames make more than 100 bytes as JPEG pictures (GYROLUME_VIEW_PAGE_BYTES raises the limit)");
}

// A small 'rle ' movie whose sample description claims a huge frame: refused before its decoder
// allocates the frame, however little the samples are.
TEST(page_frames, refuses_a_frame_whose_decoded_size_is_beyond_the_budget_before_decoding) {
    scratch_folder folder;
    quicktime::linear_movie_format format;
    // A lossless codec, so the refusal is met in the PNG attempt and again in the JPEG one, whose
    // message is checked below.
    format.codec = quicktime::make_code("rle ");
    format.width = 16000;
    format.height = 16000;
    const std::string path = folder / "claim.mov";
    auto writer = quicktime::linear_movie_writer::create(path, format);
    ASSERT_TRUE(writer.ok());
    const std::vector<std::uint8_t> sample = {0, 0, 0, 8, 0, 0};  // a header that changes no line
    // append_sample and finish have succeeded when their result tests false.
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(writer->append_sample(sample.data(), sample.size(), 60));
    ASSERT_FALSE(writer->finish(0));
    // A page budget of 256 MiB is ample for three tiny samples, so the limit for one frame has to
    // be what refuses: 16000 x 16000 x 4 = 1024000000 bytes against 67108864.
    auto refused = frames_of(quicktime_testing::read_bytes(path), 256 << 20);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().reason,
              "a frame of 16000 x 16000 pixels decodes to 1024000000 bytes, more than the limit of 67108864 bytes for "
              "one decoded frame (GYROLUME_VIEW_FRAME_BYTES raises it)");
}

// `name` becomes part of the test's name, where GoogleTest wants letters, digits and underscores.
struct codec_case {
    const char* name;
    const char* ffmpeg_codec;  // ffmpeg's options after -c:v
    const char* type;          // what the page shows
};
// GoogleTest finds this by the argument's type, so it has to stay in the namespace of codec_case;
// failures then show the name instead of raw bytes.
void PrintTo(const codec_case& c, std::ostream* out) { *out << c.name; }

class page_frames_of_codec : public ::testing::TestWithParam<codec_case> {};

// Codecs beyond those the browser tests turn, each a different way into libavcodec: palettes, setup
// bytes in the sample description ('glbl', 'esds', 'hvcC'), codes of AVI, raw pixel layouts.
TEST_P(page_frames_of_codec, decodes_every_frame) {
    scratch_folder folder;
    const auto file = ffmpeg_movie(folder, GetParam().ffmpeg_codec);
    // Six frames of 64 x 48 at four bytes a pixel are 73728 bytes before compression, so 16 MiB
    // leaves no reason to fall back from PNG.
    auto frames = frames_of(file, 16 << 20);
    ASSERT_TRUE(frames.ok()) << base::describe(frames.failure());
    ASSERT_EQ(frames->frames.size(), 6u);
    for (const page_frame& frame : frames->frames) {
        EXPECT_STREQ(frame.type, GetParam().type);
        // The bytes are checked as well as the label, since a wrong type would otherwise go
        // unnoticed.
        EXPECT_TRUE(starts_with(frame.bytes, std::string_view(frame.type) == "image/png" ? "\x89PNG" : "\xff\xd8\xff"));
    }
}

// The expected type follows the library's lossless flag, not the look of the pixels: smc has a
// palette and is still expected as JPEG.
INSTANTIATE_TEST_SUITE_P(
        codecs, page_frames_of_codec,
        ::testing::Values(codec_case{"uncompressed_rgb", "rawvideo -pix_fmt rgb24", "image/png"},
                          codec_case{"uncompressed_yuv2", "rawvideo -pix_fmt yuyv422 -tag:v yuv2", "image/png"},
                          codec_case{"v210", "v210", "image/png"},
                          codec_case{"animation_with_alpha", "qtrle -pix_fmt argb", "image/png"},
                          codec_case{"png_with_alpha_kept", "png -pix_fmt rgba", "image/png"},
                          codec_case{"tiff", "tiff", "image/png"},
                          codec_case{"ffv1_setup_in_glbl", "ffv1", "image/png"},
                          codec_case{"mpeg4_setup_in_esds", "mpeg4", "image/jpeg"},
                          codec_case{"hevc_setup_in_hvcC", "libx265 -tag:v hvc1 -x265-params log-level=none", "image/jpeg"},
                          codec_case{"mpeg2", "mpeg2video", "image/jpeg"},
                          codec_case{"apple_graphics_palette", "smc", "image/jpeg"}),
        [](const auto& info) { return std::string(info.param.name); });

TEST(page_frames, names_decoders_as_libavcodec_does) {
    EXPECT_EQ(decoder_name(quicktime::make_code("cvid")), "cinepak (Cinepak)");
    EXPECT_EQ(decoder_name(quicktime::make_code("rle ")), "qtrle (QuickTime Animation (RLE) video)");
    // The library loads here but knows no such code, which gives an empty name rather than the
    // "unknown" text of a failed load.
    EXPECT_EQ(decoder_name(quicktime::make_code("zzzz")), "");
    // The two codecs named without loading libavcodec are named as libavcodec names them.
    std::string failure;
    // Asks the library directly, so that a name in the codec records that differs from its own
    // shows up here.
    const decoding::library* decoders = decoding::load_library(failure);
    ASSERT_NE(decoders, nullptr) << failure;
    for (const quicktime::four_char_code code : {quicktime::make_code("jpeg"), quicktime::make_code("png ")}) {
        const decoding::codec_about about = decoders->about(code);
        EXPECT_EQ(decoder_name(code), about.name + " (" + about.long_name + ")");
    }
}

}  // namespace
}  // namespace viewer
