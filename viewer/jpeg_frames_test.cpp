/*
 * Builds small JPEG-like strings out of marker segments and checks which of them
 * browser_decodes_jpeg takes as a 64 x 48 picture. The shared start, table and scan pieces are
 * joined with a frame header in each row of the table, and a refused row leaves out, alters or
 * repeats a piece. A separate test covers the codec codes.
 */
#include "viewer/jpeg_frames.h"

#include <gtest/gtest.h>

#include <string>

namespace viewer {
namespace {

// The length counts its own two bytes: a 9-byte body is stored with the length 11.
std::string segment(unsigned marker, const std::string& body) {
    const std::size_t length = body.size() + 2;
    return std::string{'\xff', char(marker), char(length >> 8), char(length & 0xff)} + body;
}

// A frame header: precision, height, width, one component.
std::string frame(unsigned marker, int width, int height) {
    return segment(marker, std::string{8, char(height >> 8), char(height), char(width >> 8), char(width), 1, 1, 0x11, 0});
}

const std::string start = "\xff\xd8";
// Filler rather than a real table, which is enough because only the marker and the length are
// looked at.
const std::string huffman = segment(0xc4, std::string(20, '\x01'));
// The bytes after the scan header stand for coded data. The walk ends at the scan marker, so their
// values do not matter.
const std::string scan = segment(0xda, std::string{1, 1, 0, 0, 63, 0}) + std::string(40, '\x5a') + "\xff\xd9";

struct jpeg_case {
    const char* name;
    std::string sample;
    bool decodes;
};

// googletest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const jpeg_case& c, std::ostream* out) { *out << c.name; }

class browser_jpeg : public testing::TestWithParam<jpeg_case> {};

TEST_P(browser_jpeg, is_told_apart) {
    EXPECT_EQ(browser_decodes_jpeg(GetParam().sample, 64, 48), GetParam().decodes);
}

// In the row with the overlong segment, 8 bytes of the 13-byte frame header are kept: its length
// says 11 while 6 bytes follow the marker, so the walk refuses it.
INSTANTIATE_TEST_SUITE_P(
        samples, browser_jpeg,
        testing::Values(
                jpeg_case{"baseline", start + huffman + frame(0xc0, 64, 48) + scan, true},
                jpeg_case{"progressive_after_an_app1_header", start + segment(0xe1, "mjpg....") + huffman +
                                                                      frame(0xc2, 64, 48) + scan, true},
                jpeg_case{"fill_bytes_between_segments", start + "\xff\xff" + huffman + frame(0xc0, 64, 48) + scan, true},
                jpeg_case{"no_huffman_tables", start + frame(0xc0, 64, 48) + scan, false},
                jpeg_case{"one_field_of_two", start + huffman + frame(0xc0, 64, 24) + scan, false},
                jpeg_case{"another_width", start + huffman + frame(0xc0, 32, 48) + scan, false},
                jpeg_case{"lossless", start + huffman + frame(0xc3, 64, 48) + scan, false},
                jpeg_case{"arithmetic", start + huffman + frame(0xc9, 64, 48) + scan, false},
                jpeg_case{"two_frame_headers", start + huffman + frame(0xc0, 64, 48) + frame(0xc0, 64, 48) + scan, false},
                jpeg_case{"no_scan", start + huffman + frame(0xc0, 64, 48), false},
                jpeg_case{"a_segment_longer_than_the_sample", start + huffman + frame(0xc0, 64, 48).substr(0, 8), false},
                jpeg_case{"no_start_of_image", huffman + frame(0xc0, 64, 48) + scan, false},
                jpeg_case{"empty", "", false}),
        [](const testing::TestParamInfo<jpeg_case>& info) { return std::string(info.param.name); });

TEST(jpeg_based, names_the_codecs_that_hold_jpeg_pictures) {
    // The first character goes into the top byte of the code.
    for (const auto codec : {"jpeg", "mjpa", "dmb1", "AVDJ", "MJPG", "mjpg"})
        EXPECT_TRUE(jpeg_based(quicktime::four_char_code(codec[0] << 24 | codec[1] << 16 | codec[2] << 8 | codec[3])))
                << codec;
    EXPECT_FALSE(jpeg_based(quicktime::make_code("mjpb")));  // no markers: browsers cannot decode it
    EXPECT_FALSE(jpeg_based(quicktime::make_code("png ")));
}

}  // namespace
}  // namespace viewer
