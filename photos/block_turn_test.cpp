#include "photos/block_turn.h"

#include <gtest/gtest.h>
// libjpeg's own interface writes what TurboJPEG's cannot: restart markers, optimised tables.
#include <cstdio>
#include <jpeglib.h>
#include <turbojpeg.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "photos/lossless_turn.h"

namespace photos {
namespace {

using bytes = std::vector<std::uint8_t>;

// A picture with detail in every block (noise over a gradient), so that blocks carry many
// coefficients of both signs, and a marker at the top left that shows any turn.
bytes busy_pixels(int width, int height, int channels) {
    bytes pixels(std::size_t(width) * height * channels);
    std::uint32_t random = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                random = random * 1103515245u + 12345u;
                const int noise = int(random >> 24) % 64;
                const int value = x < 5 && y < 3 ? 255 * (c == 0) : (x * 97 / width + y * 61 / height + c * 40 + noise);
                pixels[(std::size_t(y) * width + x) * channels + c] = std::uint8_t(value & 0xff);
            }
    return pixels;
}

struct encoding {
    int width, height;
    int horizontal, vertical;  // the luma's sampling factors; 0: one grey component
    int restart_interval = 0;  // MCUs
    bool optimised_tables = false;
};

// A baseline JPEG written by libjpeg-turbo.
bytes jpeg_of(const encoding& e) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    const bool grey = e.horizontal == 0;
    info.image_width = JDIMENSION(e.width);
    info.image_height = JDIMENSION(e.height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    if (!grey) {
        info.comp_info[0].h_samp_factor = e.horizontal;
        info.comp_info[0].v_samp_factor = e.vertical;
    }
    info.restart_interval = unsigned(e.restart_interval);
    info.optimize_coding = e.optimised_tables ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    const bytes pixels = busy_pixels(e.width, e.height, info.input_components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[std::size_t(info.next_scanline) * e.width * info.input_components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    bytes jpeg(out, out + size);
    std::free(out);
    return jpeg;
}

struct decoded {
    int width = 0, height = 0;
    bytes pixels;
    std::string failure;
};

// The picture as libjpeg-turbo decodes it, with its own upsampling, in its own colour space.
decoded decode(const bytes& jpeg) {
    std::unique_ptr<void, int (*)(tjhandle)> decompressor(tjInitDecompress(), tjDestroy);
    decoded out;
    int subsampling = 0, colour_space = 0;
    if (tjDecompressHeader3(decompressor.get(), jpeg.data(), jpeg.size(), &out.width, &out.height, &subsampling,
                            &colour_space) != 0)
        return out.failure = tjGetErrorStr2(decompressor.get()), out;
    const int format = subsampling == TJSAMP_GRAY ? TJPF_GRAY : TJPF_RGB;
    out.pixels.resize(std::size_t(out.width) * out.height * tjPixelSize[format]);
    if (tjDecompress2(decompressor.get(), jpeg.data(), jpeg.size(), out.pixels.data(), out.width, 0, out.height,
                      format, TJFLAG_ACCURATEDCT) != 0)
        out.failure = tjGetErrorStr2(decompressor.get());
    return out;
}

constexpr orientation every_turn[] = {orientation::mirrored,           orientation::half_turn,
                                      orientation::half_turn_mirrored, orientation::transposed,
                                      orientation::quarter_clockwise,  orientation::transversed,
                                      orientation::quarter_anticlockwise};

struct turn_case {
    const char* name;
    encoding picture;
};

void PrintTo(const turn_case& c, std::ostream* out) { *out << c.name; }

class block_turn : public ::testing::TestWithParam<turn_case> {};

// Every turn of the picture decodes to exactly the pixels of libjpeg-turbo's own transform, and
// is made wherever that transform is perfect; where it is not, neither turns it.
TEST_P(block_turn, gives_the_pixels_of_libjpeg_turbos_transform) {
    const bytes jpeg = jpeg_of(GetParam().picture);
    for (const orientation turn : every_turn) {
        SCOPED_TRACE("orientation " + std::to_string(int(turn)));
        const std::optional<bytes> theirs = turned_by_libjpeg_turbo(jpeg, turn);
        const std::optional<bytes> ours = turned_blocks(jpeg, turn);
        if (!theirs) {
            EXPECT_FALSE(ours);
            continue;
        }
        ASSERT_TRUE(ours);
        const decoded expected = decode(*theirs), made = decode(*ours);
        ASSERT_EQ(expected.failure, "");
        ASSERT_EQ(made.failure, "");
        EXPECT_EQ(std::pair(made.width, made.height), std::pair(expected.width, expected.height));
        EXPECT_TRUE(made.pixels == expected.pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(
        pictures, block_turn,
        ::testing::Values(turn_case{"ycc_444", {48, 32, 1, 1}}, turn_case{"ycc_422", {48, 32, 2, 1}},
                          turn_case{"ycc_420", {48, 32, 2, 2}}, turn_case{"grey", {48, 32, 0, 0}},
                          turn_case{"ycc_420_partial_blocks_at_both_edges", {50, 37, 2, 2}},
                          turn_case{"ycc_422_partial_blocks_at_the_right", {45, 32, 2, 1}},
                          turn_case{"ycc_422_partial_blocks_at_the_bottom", {64, 29, 2, 1}},
                          turn_case{"grey_partial_blocks", {21, 13, 0, 0}},
                          turn_case{"ycc_420_restart_every_row", {64, 48, 2, 2, 4}},
                          turn_case{"ycc_444_restart_within_rows", {40, 40, 1, 1, 3}},
                          turn_case{"grey_restart_every_block", {24, 16, 0, 0, 1}},
                          turn_case{"ycc_420_many_bands", {640, 480, 2, 2}},
                          turn_case{"ycc_422_many_bands_and_restarts", {480, 320, 2, 1, 7}}),
        [](const ::testing::TestParamInfo<turn_case>& info) { return std::string(info.param.name); });

// Optimised Huffman tables hold codes only for what the picture had; its turn may need others,
// and is then left to libjpeg-turbo. When made, it is exact.
TEST(block_turn_tables, turns_a_picture_of_optimised_tables_exactly_or_not_at_all) {
    const bytes jpeg = jpeg_of({48, 32, 2, 2, 0, true});
    for (const orientation turn : every_turn) {
        const std::optional<bytes> ours = turned_blocks(jpeg, turn);
        if (!ours) continue;
        const decoded expected = decode(*turned_by_libjpeg_turbo(jpeg, turn)), made = decode(*ours);
        EXPECT_EQ(made.failure, "");
        EXPECT_TRUE(made.pixels == expected.pixels) << int(turn);
    }
}

// Outside bytes: a cut picture is declined, and a damaged one either declined or turned as
// libjpeg-turbo turns it, wherever libjpeg-turbo decodes both without a warning; it never reads
// beyond what it is given (the address sanitizer's build watches that).
TEST(block_turn_tables, declines_cut_pictures_and_turns_damaged_ones_as_libjpeg_turbo_does) {
    const bytes jpeg = jpeg_of({48, 32, 2, 1, 2});
    for (std::size_t cut = 0; cut < jpeg.size(); cut += 7)
        EXPECT_FALSE(turned_blocks(bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(cut)), orientation::half_turn))
                << cut;
    EXPECT_FALSE(turned_blocks(bytes(jpeg.begin(), jpeg.end() - 2), orientation::half_turn));  // no end of image
    int compared = 0;
    for (std::size_t at = 2; at < jpeg.size(); ++at) {
        bytes damaged = jpeg;
        damaged[at] ^= 0x5a;
        const std::optional<bytes> ours = turned_blocks(damaged, orientation::quarter_clockwise);
        const std::optional<bytes> theirs = turned_by_libjpeg_turbo(damaged, orientation::quarter_clockwise);
        if (!ours || !theirs) continue;
        const decoded made = decode(*ours), expected = decode(*theirs);
        if (!made.failure.empty() || !expected.failure.empty()) continue;
        ++compared;
        EXPECT_TRUE(made.pixels == expected.pixels) << at;
    }
    EXPECT_GT(compared, 100);
    EXPECT_FALSE(turned_blocks(jpeg, orientation::as_stored));
}

// A Huffman table of more codes than their lengths hold (two of one bit, then one of two) is
// declined before any code is looked up in it.
TEST(block_turn_tables, declines_a_huffman_table_whose_codes_do_not_fit) {
    bytes jpeg = jpeg_of({16, 16, 1, 1});
    std::size_t table = 0;
    while (table + 1 < jpeg.size() && !(jpeg[table] == 0xff && jpeg[table + 1] == 0xc4)) ++table;
    ASSERT_LT(table + 8, jpeg.size());
    ASSERT_EQ(jpeg[table + 4], 0x00);  // the first DC table: counts 0, 1, 5, ...
    ASSERT_EQ(jpeg[table + 5] + jpeg[table + 7], 5);
    jpeg[table + 5] = 2;
    jpeg[table + 7] = 3;
    EXPECT_FALSE(turned_blocks(jpeg, orientation::quarter_clockwise));
}

}  // namespace
}  // namespace photos
