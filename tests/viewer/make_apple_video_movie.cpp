// Writes a linear movie of Apple Video ('rpza') frames made by our own encoder: a picture whose
// hues turn 30 degrees a frame, so that each frame differs from its neighbours everywhere, with a
// flat patch, a two-colour checkerboard and a band that never changes, so that every kind of
// block the codec has is used.
//
//   make_apple_video_movie OUT.mov FRAMES WIDTH HEIGHT
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quicktime/linear_movie_writer.h"
#include "tests/viewer/apple_video_encoder.h"

namespace {

// Hue in degrees, saturation and value in [0, 1], as 15-bit RGB.
std::uint16_t hsv(double hue, double saturation, double value) {
    hue = std::fmod(std::fmod(hue, 360) + 360, 360) / 60;
    const double c = value * saturation, x = c * (1 - std::fabs(std::fmod(hue, 2) - 1)), m = value - c;
    const int sector = int(hue);
    const double r = sector == 0 || sector == 5 ? c : sector == 1 || sector == 4 ? x : 0;
    const double g = sector == 1 || sector == 2 ? c : sector == 0 || sector == 3 ? x : 0;
    const double b = sector == 3 || sector == 4 ? c : sector == 2 || sector == 5 ? x : 0;
    auto level = [&](double v) { return std::uint16_t(std::lround((v + m) * 31)); };
    return std::uint16_t(level(r) << 10 | level(g) << 5 | level(b));
}

apple_video::picture frame_picture(int width, int height, int frame) {
    apple_video::picture p{width, height, std::vector<std::uint16_t>(std::size_t(width) * height)};
    const double turn = 30.0 * frame;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint16_t colour = hsv(360.0 * x / width + turn, 1, 0.35 + 0.65 * y / height);
            if (y >= height - height / 10)
                colour = hsv(0, 0, x / 8 % 2 ? 0.8 : 0.3);  // the unchanging band
            else if (x >= width / 10 && x < width * 2 / 5 && y >= height / 8 && y < height * 2 / 5)
                colour = hsv(turn + 180, 0.8, 0.9);  // the flat patch
            else if (x >= width * 3 / 5 && x < width * 9 / 10 && y >= height / 2 && y < height * 4 / 5)
                colour = (x / 2 + y / 2) % 2 ? hsv(turn + 90, 1, 1) : hsv(turn + 270, 0.5, 0.4);
            p.pixels[std::size_t(y) * width + x] = colour;
        }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s OUT.mov FRAMES WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const int frames = std::atoi(argv[2]), width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    if (frames < 1 || width < 4 || height < 4 || width % 4 || height % 4 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "%s: the size must be multiples of 4 up to 4096, and a frame at least\n", argv[0]);
        return 2;
    }
    quicktime::linear_movie_format format;
    format.codec = quicktime::make_code("rpza");
    format.width = std::uint16_t(width);
    format.height = std::uint16_t(height);
    format.depth = 16;
    format.compressor_name = "Video";
    auto writer = quicktime::linear_movie_writer::create(argv[1], format);
    std::optional<base::error> failure;
    if (!writer) failure = writer.failure();
    apple_video::picture previous;
    for (int f = 0; !failure && f < frames; ++f) {
        apple_video::picture p = frame_picture(width, height, f);
        const std::vector<std::uint8_t> chunk = apple_video::encode_frame(p, f ? &previous : nullptr);
        failure = writer->append_sample(chunk.data(), chunk.size(), format.time_scale / 10);
        previous = std::move(p);
    }
    if (!failure) failure = writer->finish();
    if (failure) {
        std::fprintf(stderr, "%s: %s\n", argv[1], base::describe(*failure).c_str());
        return 1;
    }
    return 0;
}
