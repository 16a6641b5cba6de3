// Writes an object movie with libquicktime's own QuickTime VR writer, so the player is tried on a
// file that no code of ours wrote. Every view is a distinct picture: its hue follows the column,
// a bright band's height the row.
//
//   make_lqt_object_movie OUT.mov ROWS COLUMNS jpeg|png WIDTH HEIGHT
//                         MIN_PAN MAX_PAN DEFAULT_PAN MIN_TILT MAX_TILT DEFAULT_TILT
#include <lqt.h>
#include <lqt_qtvr.h>
#include <colormodels.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void paint_view(std::vector<unsigned char>& rgb, int width, int height, int row, int column, int rows, int columns) {
    // Hue runs over [0, 6) around the colour circle: column 3 of 12 gives 1.5.
    const double hue = 6.0 * column / columns;
    // The centre of this row's share of the height, as a fraction: row 0 of 4 gives 0.125.
    const double band = (row + 0.5) / rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            const double shade = 0.45 + 0.4 * x / width;
            // The band fills the middle half of its row's share, so bands of different rows never
            // overlap: with 4 rows, row 0 covers 0.0625 to 0.1875 and row 1 starts at 0.3125.
            const bool in_band = std::fabs((y + 0.5) / height - band) < 0.25 / rows;
            for (int channel = 0; channel < 3; ++channel) {
                // The channels follow one curve a third of the circle apart. It climbs over phase
                // 0 to 1, stays full until 3, falls until 4 and is zero until 6. Hue 1.5 thus
                // gives levels 1, 0.5 and 0.
                const double phase = std::fmod(hue + 2.0 * channel, 6.0);
                const double level = phase < 1 ? phase : phase < 3 ? 1 : phase < 4 ? 4 - phase : 0;
                // Outside the band the value stays below 0.85, so the band at 0.9 is the brightest
                // part of every view.
                const double value = in_band ? 0.9 : shade * (0.25 + 0.75 * level);
                p[channel] = static_cast<unsigned char>(std::lround(255 * value));
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 13) {
        std::fprintf(stderr, "usage: %s OUT ROWS COLUMNS jpeg|png WIDTH HEIGHT MIN_PAN MAX_PAN DEFAULT_PAN "
                     "MIN_TILT MAX_TILT DEFAULT_TILT\n", argv[0]);
        return 2;
    }
    const int rows = std::atoi(argv[2]);
    const int columns = std::atoi(argv[3]);
    // The blank pads the code to four characters; any argument other than "png" selects JPEG.
    const std::string codec = argv[4] == std::string("png") ? "png " : "jpeg";
    const int width = std::atoi(argv[5]);
    const int height = std::atoi(argv[6]);
    const float angles[6] = {std::strtof(argv[7], nullptr), std::strtof(argv[8], nullptr), std::strtof(argv[9], nullptr),
                             std::strtof(argv[10], nullptr), std::strtof(argv[11], nullptr), std::strtof(argv[12], nullptr)};
    // At 600 units a second, each view lasts a tenth of a second.
    const int frame_duration = 60;
    const int time_scale = 600;

    quicktime_t* file = quicktime_open(argv[1], 0, 1);
    if (!file) {
        std::fprintf(stderr, "%s: cannot create\n", argv[1]);
        return 1;
    }
    lqt_codec_info_t** codecs = lqt_find_video_codec(const_cast<char*>(codec.c_str()), 1);
    if (!codecs || !codecs[0]) {
        std::fprintf(stderr, "libquicktime has no '%s' encoder\n", codec.c_str());
        return 1;
    }
    lqt_add_video_track(file, width, height, frame_duration, time_scale, codecs[0]);
    lqt_destroy_codec_info(codecs);
    // Matches paint_view's packed layout of three bytes a pixel.
    lqt_set_cmodel(file, 0, BC_RGB888);
    if (lqt_qtvr_set_type(file, QTVR_OBJ, width, height, frame_duration, time_scale, 0) != 0) {
        std::fprintf(stderr, "lqt_qtvr_set_type failed\n");
        return 1;
    }
    lqt_qtvr_set_rows(file, rows);
    lqt_qtvr_set_columns(file, columns);
    lqt_qtvr_set_pan(file, angles[0], angles[1], angles[2]);
    lqt_qtvr_set_tilt(file, angles[3], angles[4], angles[5]);

    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    std::vector<unsigned char*> row_pointers(height);
    // The encoder takes one pointer per line. They stay valid for all views because rgb is
    // repainted in place and never resized.
    for (int y = 0; y < height; ++y) row_pointers[y] = &rgb[static_cast<size_t>(y) * width * 3];
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            paint_view(rgb, width, height, row, column, rows, columns);
            // Views are stored row by row with the column running fastest: with 12 columns, row 1,
            // column 2 is view 14, at time 840.
            const int64_t time = static_cast<int64_t>(row * columns + column) * frame_duration;
            if (lqt_encode_video(file, row_pointers.data(), 0, time) != 0) {
                std::fprintf(stderr, "encoding view %d, %d failed\n", row, column);
                return 1;
            }
        }
    }
    // Closing completes the file by writing the movie's index, so it must follow the last view.
    quicktime_close(file);
    return 0;
}
