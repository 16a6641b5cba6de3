#include "photos/png_chunks.h"

#include <gtest/gtest.h>

#include "tests/support/picture_parser_cases.h"

namespace {

using namespace photos_forge;

TEST(png_chunks, reads_the_header_of_a_file_libpng_wrote) {
    const bytes png = png_file(30, 20);
    auto header = photos::read_png_header(photos::memory_source(png));
    ASSERT_TRUE(header.ok()) << base::describe(header.failure());
    EXPECT_EQ(header->width, 30u);
    EXPECT_EQ(header->height, 20u);
    EXPECT_EQ(header->bit_depth, 8);
    EXPECT_EQ(header->colour_type, 2);
    EXPECT_FALSE(header->interlaced);
    EXPECT_FALSE(header->animated);
}

TEST(png_chunks, sees_sixteen_bits_and_animation) {
    const bytes png = cat({png_signature(), png_ihdr(4, 4, 16, 6), png_chunk("acTL", bytes(8, 0)),
                           png_chunk("IDAT", bytes(3, 0)), png_chunk("IEND", {})});
    auto header = photos::read_png_header(photos::memory_source(png));
    ASSERT_TRUE(header.ok()) << base::describe(header.failure());
    EXPECT_EQ(header->bit_depth, 16);
    EXPECT_TRUE(header->animated);
}

// A thousand compressed text chunks cost libpng half a minute to inflate; the decoder gets none.
TEST(png_chunks, leaves_the_text_chunks_out_of_what_is_decoded) {
    const bytes header = cat({png_signature(), png_ihdr(4, 4, 8, 2)}), pixels = png_chunk("IDAT", bytes(3, 7)),
                end = png_chunk("IEND", {});
    const bytes png = cat({header, png_chunk("zTXt", text("Comment\0\0xx")), png_chunk("tEXt", text("a\0b")), pixels,
                           png_chunk("iTXt", text("c")), end});
    EXPECT_EQ(photos::without_text_chunks(png), cat({header, pixels, end}));
    // A chunk whose length runs past the end is kept as it is, for the decoder to refuse.
    const bytes cut = cat({header, be32(100), text("IDAT"), bytes{1, 2}});
    EXPECT_EQ(photos::without_text_chunks(cut), cut);
}

class png_chunks_refuses : public ::testing::TestWithParam<bad_bytes> {};

TEST_P(png_chunks_refuses, each_fault_with_its_offset) {
    auto header = photos::read_png_header(photos::memory_source(GetParam().data, "x.png"));
    ASSERT_FALSE(header.ok());
    EXPECT_EQ(base::describe(header.failure()), GetParam().message);
}

const bytes idat = png_chunk("IDAT", bytes(3, 0)), iend = png_chunk("IEND", {});

INSTANTIATE_TEST_SUITE_P(
    cases, png_chunks_refuses,
    ::testing::Values(
        bad_bytes{"not_png", text("not a png file at all, no"), "x.png: 0: not a PNG file"},
        bad_bytes{"first_not_header", cat({png_signature(), png_chunk("IDAT", bytes(13, 0)), iend}),
                "x.png: 8: the first chunk is not a 13-byte IHDR"},
        bad_bytes{"no_size", cat({png_signature(), png_ihdr(0, 4, 8, 2), idat, iend}), "x.png: 16: a size of 0x4"},
        bad_bytes{"bad_depth", cat({png_signature(), png_ihdr(4, 4, 16, 3), idat, iend}),
                "x.png: 24: colour type 3 with a depth of 16 bits"},
        bad_bytes{"past_the_end", cat({png_signature(), png_ihdr(4, 4, 8, 2), png_chunk("IDAT", bytes(3, 0)), be32(1000),
                                     text("IDAT")}),
                "x.png: 48: a chunk runs past the end of the file"},
        bad_bytes{"huge_length", cat({png_signature(), png_ihdr(4, 4, 8, 2), be32(0x80000000u), text("IDAT"), be32(0)}),
                "x.png: 33: a chunk length beyond 2^31 - 1"},
        bad_bytes{"no_end", cat({png_signature(), png_ihdr(4, 4, 8, 2), idat}), "x.png: 48: the file ends early"},
        bad_bytes{"no_data", cat({png_signature(), png_ihdr(4, 4, 8, 2), iend}), "x.png: 33: no image data before IEND"}),
    case_name);

}  // namespace
