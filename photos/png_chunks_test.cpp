/*
 * Exercises the chunk walk, the removal of text chunks and the search for a colour profile on PNG
 * files assembled in memory. Helpers build chunks from a type and data, and the expected error
 * offsets follow from the chunk sizes. The profile tests make real ICC profiles with lcms2,
 * deflate them and splice them in after the header of a complete file. The last of them goes on
 * through inspection and decoding, to see that the profile arrives with the pixels.
 */
#include "photos/png_chunks.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <zlib.h>

#include "photos/picture_decoding.h"
#include "photos/picture_inspection.h"

#include "tests/support/picture_parser_cases.h"

namespace {

using namespace photos_forge;

// Colour type 2 with 8 bits is plain RGB. The complete file also takes the walk through to IEND,
// without which no header is returned.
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

// The zero bytes in IDAT are no valid zlib stream, which does not matter: the walk looks at
// lengths and types and never inflates. IDAT has to be there all the same, or IEND would be
// refused.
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
    // The pieces are kept apart so that the expected result can be joined from the same bytes:
    // text chunks stand before and after the pixels, and taking them out must leave header, pixels
    // and end untouched.
    const bytes header = cat({png_signature(), png_ihdr(4, 4, 8, 2)}), pixels = png_chunk("IDAT", bytes(3, 7)),
                end = png_chunk("IEND", {});
    const bytes png = cat({header, png_chunk("zTXt", text("Comment\0\0xx")), png_chunk("tEXt", text("a\0b")), pixels,
                           png_chunk("iTXt", text("c")), end});
    EXPECT_EQ(photos::without_text_chunks(png), cat({header, pixels, end}));
    // A chunk whose length runs past the end is kept as it is, for the decoder to refuse.
    const bytes cut = cat({header, be32(100), text("IDAT"), bytes{1, 2}});
    // The header takes 33 bytes and 10 follow it, fewer than the 12 that frame a chunk, so the
    // loop stops after IHDR and the final insert copies the rest.
    EXPECT_EQ(photos::without_text_chunks(cut), cut);
}

class png_chunks_refuses : public ::testing::TestWithParam<bad_bytes> {};

// The whole message is compared, name and offset included, so a case also fails when the right
// fault is reported at the wrong place.
TEST_P(png_chunks_refuses, each_fault_with_its_offset) {
    auto header = photos::read_png_header(photos::memory_source(GetParam().data, "x.png"));
    ASSERT_FALSE(header.ok());
    EXPECT_EQ(base::describe(header.failure()), GetParam().message);
}

// With three data bytes this IDAT is 15 bytes long. Placed after the signature (8) and IHDR (25)
// it starts at 33, and whatever follows it starts at 48.
const bytes idat = png_chunk("IDAT", bytes(3, 0)), iend = png_chunk("IEND", {});

// Each file is built to reach the check it is named for. first_not_header has a 13-byte first
// chunk, so only the type is wrong; huge_length is one more than 2^31 - 1 and is refused before
// the length is compared with the file; no_end stops cleanly after IDAT, so the read of the next
// chunk head fails at 48.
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

// An ICC profile of lcms2's, as a photo editor embeds one: Adobe RGB's primaries, gamma 2.2,
// or a grey one.
bytes saved_profile(bool grey) {
    const cmsCIExyY d65 = {0.3127, 0.3290, 1};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    // The three channels share one curve, so it is freed once, after the profile is closed.
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    const cmsCIExyYTRIPLE adobe = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsHPROFILE profile = grey ? cmsCreateGrayProfile(&d65, gamma) : cmsCreateRGBProfile(&d65, &adobe, curves);
    cmsUInt32Number size = 0;
    // The first call, with no buffer, only reports the size; the second fills a buffer of that
    // size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    bytes out(size);
    cmsSaveProfileToMem(profile, out.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(gamma);
    return out;
}

bytes deflated(const bytes& data) {
    // compressBound gives the most that compress2 can need. compress2 then sets size to what it
    // wrote, and the buffer is cut to that.
    uLongf size = compressBound(uLong(data.size()));
    bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

// A chunk with its CRC, as libpng checks it.
bytes checked_chunk(const char* type, const bytes& data) {
    bytes typed = cat({text(type), data});
    // The CRC covers the type and the data but not the length, hence the joined copy.
    return cat({be32(std::uint32_t(data.size())), typed, be32(std::uint32_t(crc32(0, typed.data(), uInt(typed.size()))))});
}

// The file libpng wrote with an iCCP chunk after its header.
bytes with_iccp(const bytes& png, const bytes& chunk_data) {
    // The signature is 8 bytes and the IHDR chunk 25: length 4, type 4, data 13, CRC 4. iCCP has
    // to land here, ahead of the first IDAT, or the search would end before reaching it.
    constexpr std::size_t after_header = 8 + 25;
    return cat({bytes(png.begin(), png.begin() + after_header), checked_chunk("iCCP", chunk_data),
                bytes(png.begin() + after_header, png.end())});
}

TEST(png_chunks, finds_the_rgb_profile_of_an_iccp_chunk_and_nothing_else) {
    const bytes rgb = saved_profile(false), grey = saved_profile(true);
    const bytes png = png_file(30, 20);
    // The chunk's data up to the stream: a name, its terminating zero and method 0 for zlib.
    const auto iccp = [](const bytes& compressed) { return cat({text("Adobe RGB (1998)"), bytes{0, 0}, compressed}); };
    const std::string expected(rgb.begin(), rgb.end());
    EXPECT_EQ(photos::png_rgb_icc_profile(with_iccp(png, iccp(deflated(rgb))), 1 << 20), expected);
    bytes cut = deflated(rgb);
    cut.resize(cut.size() / 2);
    bytes wrong_size = rgb;
    // Byte 3 is the lowest of the big-endian size at the start of the profile, so the declared
    // size is off by one while the profile itself still inflates whole.
    wrong_size[3] ^= 1;
    const struct {
        const char* what;
        bytes file;
        std::size_t most;
    } none[] = {
        {"no iCCP chunk", png, 1 << 20},
        {"a grey profile", with_iccp(png, iccp(deflated(grey))), 1 << 20},
        {"the stream cut short", with_iccp(png, iccp(cut)), 1 << 20},
        {"a profile larger than its header says", with_iccp(png, iccp(deflated(wrong_size))), 1 << 20},
        {"beyond the bytes allowed", with_iccp(png, iccp(deflated(rgb))), rgb.size() - 1},
        {"a compression method other than zlib", with_iccp(png, cat({text("p"), bytes{0, 1}, deflated(rgb)})), 1 << 20},
        {"no name", with_iccp(png, cat({bytes{0, 0}, deflated(rgb)})), 1 << 20},
    };
    for (const auto& c : none) EXPECT_EQ(photos::png_rgb_icc_profile(c.file, c.most), "") << c.what;
    // The decoded picture says what its samples mean.
    const bytes file = with_iccp(png, iccp(deflated(rgb)));
    // The source is inspected first because decoding takes the facts found there.
    const photos::byte_source source = photos::memory_source(file, "adobe.png");
    auto facts = photos::inspect_picture(source);
    ASSERT_TRUE(facts) << facts.failure().reason;
    auto picture = photos::decode_picture(source, *facts);
    ASSERT_TRUE(picture) << picture.failure().reason;
    EXPECT_EQ(picture->profile, expected);
}

}  // namespace
