// Object movies made from photos that ffmpeg, ImageMagick and our own encoders wrote, read back
// by ffprobe, ffmpeg and libquicktime: kept files byte for byte, decoded ones close to the
// picture, the rotated one upright, and the grid and ranges in the record.
#include <gtest/gtest.h>
#include <lqt/lqt.h>
#include <turbojpeg.h>

#include <cmath>

#include "photos/photo_movie.h"
#include "tests/support/picture_forge.h"
#include "quicktime/movie_file_reader.h"
#include "quicktime/sample_table.h"
#include "tests/support/test_files.h"
#include "tests/readers/libquicktime_angles.h"
#include "win32/stand_in_control.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using quicktime_testing::read_bytes;
using quicktime_testing::run_command;
using quicktime_testing::scratch_folder;
using quicktime_testing::shell_quoted;

constexpr int width = 320, height = 240;

// The picture at path as ffmpeg decodes it: width x height x 3 bytes.
bytes ffmpeg_rgb(const std::string& path, const std::string& select = "") {
    auto run = run_command("ffmpeg -v error -i " + shell_quoted(path) + " " + select +
                           " -f rawvideo -pix_fmt rgb24 -");
    EXPECT_EQ(run.exit_code, 0) << path;
    return bytes(run.output.begin(), run.output.end());
}

double psnr(const bytes& a, const bytes& b) {
    EXPECT_EQ(a.size(), b.size());
    double error = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) error += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    if (error == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (error / double(a.size())));
}

// What a good encoder gives at the quality asked: libjpeg-turbo's encoding of the pixels, read
// back by ffmpeg as the movie's frames are.
double reference_jpeg_psnr(const bytes& rgb, int quality, const std::string& scratch) {
    quicktime_testing::write_bytes(scratch, host::encode_jpeg(rgb.data(), width, height, quality));
    return psnr(rgb, ffmpeg_rgb(scratch));
}

class photo_readers : public ::testing::Test {
protected:
    void SetUp() override {
        win32_stand_in::set_beep_handler([](unsigned) {});
        ASSERT_EQ(run_command("ffmpeg -v error -f lavfi -i testsrc2=size=320x240 -frames:v 1 " +
                              shell_quoted(folder / "source.ppm")).exit_code,
                  0);
    }
    void TearDown() override { win32_stand_in::set_beep_handler(nullptr); }
    std::string make(const std::string& name, const std::string& command) {
        const std::string path = folder / name;
        EXPECT_EQ(run_command(command + " " + shell_quoted(path)).exit_code, 0) << name;
        return path;
    }
    std::string source() { return shell_quoted(folder / "source.ppm"); }
    void write(const std::vector<std::string>& pictures, photos::photo_movie_options options) {
        const auto failed = photos::write_photo_movie(pictures, output, options, {});
        ASSERT_FALSE(failed) << base::describe(*failed);
    }
    // Sample i of the movie's video track.
    bytes sample(std::size_t i) {
        auto m = quicktime::read_movie_file(output);
        EXPECT_TRUE(m.ok());
        if (!m) return {};
        const auto& table = m->tracks.at(0).content.samples;
        const bytes whole = read_bytes(output);
        return bytes(whole.begin() + long(table.chunk_offsets.at(i)),
                     whole.begin() + long(table.chunk_offsets.at(i) + table.sizes.at(i)));
    }
    // Frame i of the movie as ffmpeg decodes it.
    bytes frame(int i) {
        const bytes all = ffmpeg_rgb(output, "-fps_mode passthrough");
        const std::size_t size = std::size_t(width) * height * 3, start = size * std::size_t(i);
        if (all.size() < start + size) return {};
        return bytes(all.begin() + long(start), all.begin() + long(start + size));
    }

    scratch_folder folder;
    std::string output = folder / "spin.mov";
};

TEST_F(photo_readers, jpeg_movie_of_every_kind_of_photo) {
    const bytes upright = ffmpeg_rgb(folder / "source.ppm");
    // Stored on its side, 240 x 320, with the orientation that turns it upright.
    const std::string turned_source = make("turned.ppm", "ffmpeg -v error -i " + source() + " -vf transpose=2");
    const bytes turned = ffmpeg_rgb(turned_source);
    const std::vector<std::string> pictures = {
        make("1.jpg", "ffmpeg -v error -i " + source() + " -q:v 2"),
        make("2.jpg", "convert " + source() + " -interlace JPEG -quality 92"),
        make("3.png", "ffmpeg -v error -i " + source() + " -pix_fmt rgb24"),
        make("4.png", "ffmpeg -v error -i " + source() + " -pix_fmt rgb48be"),
        make("5.webp", "ffmpeg -v error -i " + source() + " -c:v libwebp -lossless 1"),
        make("6.tif", "ffmpeg -v error -i " + source()),
        make("7.jpg", "convert " + source() + " -colorspace CMYK -quality 95"),
        folder / "8.jpg",
    };
    quicktime_testing::write_bytes(
            pictures[7], photos_forge::with_exif(host::encode_jpeg(turned.data(), height, width, 95),
                                                 photos_forge::exif_tiff(6, true)));
    photos::photo_movie_options options;
    options.columns = 8;
    write(pictures, options);

    auto probe = run_command("ffprobe -v error -show_entries stream=codec_type,codec_tag_string,width,height,nb_frames "
                             "-of csv=p=0 " + shell_quoted(output));
    EXPECT_EQ(probe.output, "video,jpeg,320,240,8\n");

    // The baseline file byte for byte; ffmpeg writes baseline JPEG.
    EXPECT_EQ(sample(0), read_bytes(pictures[0]));

    // Each decoded one is within 1 dB of what a good encoder makes of the picture at the same quality.
    for (int i = 1; i < 6; ++i) {
        const bytes picture = ffmpeg_rgb(pictures[std::size_t(i)]);
        EXPECT_GE(psnr(frame(i), picture), reference_jpeg_psnr(picture, 90, folder / "reference.jpg") - 1.0)
            << pictures[std::size_t(i)];
    }
    // CMYK: libavcodec decodes it as YUVA, which the decoding library and ffmpeg's own command turn
    // into RGB a level apart in brightness; within 2 dB of the reference.
    const bytes cmyk = ffmpeg_rgb(pictures[6]);
    EXPECT_GE(psnr(frame(6), cmyk), reference_jpeg_psnr(cmyk, 90, folder / "reference.jpg") - 2.0);
    // The rotated one stands upright: close to the picture (after two JPEG encodings, one of it on
    // its side), far from the picture turned the wrong way, upside down.
    const bytes upside_down = ffmpeg_rgb(make("upside_down.ppm", "ffmpeg -v error -i " + source() + " -vf hflip,vflip"));
    EXPECT_GE(psnr(frame(7), upright), 25.0);
    EXPECT_GE(psnr(frame(7), upright), psnr(frame(7), upside_down) + 10.0);

    quicktime_t* in = quicktime_open(output.c_str(), 1, 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(lqt_is_qtvr(in), QTVR_OBJ);
    EXPECT_EQ(lqt_qtvr_get_rows(in), 1);
    EXPECT_EQ(lqt_qtvr_get_columns(in), 8);
    float min_pan = 0, max_pan = 0, initial_pan = 0, min_tilt = 1, max_tilt = 1, initial_tilt = 1;
    lqt_qtvr_get_pan(in, &min_pan, &max_pan, &initial_pan);
    lqt_qtvr_get_tilt(in, &min_tilt, &max_tilt, &initial_tilt);
    EXPECT_FLOAT_EQ(min_pan, 0.0f);
    EXPECT_FLOAT_EQ(max_pan, 360.0f);
    EXPECT_FLOAT_EQ(min_tilt, 0.0f);
    EXPECT_FLOAT_EQ(max_tilt, 0.0f);
    EXPECT_FLOAT_EQ(initial_tilt, 0.0f);
    EXPECT_EQ(quicktime_video_length(in, 0), 8);
    EXPECT_EQ(quicktime_video_width(in, 0), width);
    EXPECT_EQ(quicktime_video_height(in, 0), height);
    quicktime_close(in);
}

TEST_F(photo_readers, png_movie_keeps_8_bit_files_and_decodes_16_bit_ones_faithfully) {
    const std::vector<std::string> pictures = {
        make("1.png", "ffmpeg -v error -i " + source() + " -pix_fmt rgb24"),
        make("2.png", "ffmpeg -v error -i " + source() + " -pix_fmt rgb48be"),
        make("3.png", "ffmpeg -v error -i " + source() + " -pix_fmt rgba"),
    };
    photos::photo_movie_options options;
    options.rows = 3;
    options.columns = 1;
    options.ranges = {0, 360, 45, -45};
    write(pictures, options);
    auto probe = run_command("ffprobe -v error -show_entries stream=codec_tag_string,nb_frames -of csv=p=0 " +
                             shell_quoted(output));
    EXPECT_EQ(probe.output, "png ,3\n");
    EXPECT_EQ(sample(0), read_bytes(pictures[0]));
    EXPECT_EQ(sample(2), read_bytes(pictures[2]));
    // Lossless from 16 bits to 8: only rounding apart from ffmpeg's own conversion.
    EXPECT_GE(psnr(frame(1), ffmpeg_rgb(pictures[1])), 50.0);

    quicktime_t* in = quicktime_open(output.c_str(), 1, 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(lqt_is_qtvr(in), QTVR_OBJ);
    EXPECT_EQ(lqt_qtvr_get_rows(in), 3);
    EXPECT_EQ(lqt_qtvr_get_columns(in), 1);
    float min_tilt = 0, max_tilt = 0, initial_tilt = 0;
    lqt_qtvr_get_tilt(in, &min_tilt, &max_tilt, &initial_tilt);
    EXPECT_FLOAT_EQ(readers_testing::libquicktime_degrees(min_tilt), 45.0f);
    EXPECT_FLOAT_EQ(readers_testing::libquicktime_degrees(max_tilt), -45.0f);
    EXPECT_FLOAT_EQ(initial_tilt, 0.0f);  // the middle row, at eye level
    quicktime_close(in);
}

}  // namespace
