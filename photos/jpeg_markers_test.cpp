/*
 * Checks the header reader and the scan counter on small JPEGs put together in memory. The good
 * files show that the frame's fields, the Exif range and the coding are read. The bad ones go
 * through one parameterised test that compares the whole error text, offset included, so a changed
 * message or a fault noticed at another byte fails it. The scan budget is tried at its limit and
 * one above.
 */
#include "photos/jpeg_markers.h"

#include <gtest/gtest.h>

#include "tests/support/picture_parser_cases.h"

namespace {

using namespace photos_forge;

TEST(jpeg_markers, reads_the_frame_of_a_baseline_file) {
    // The sides differ, so that a width and height read in the wrong order would show.
    const bytes jpeg = baseline_jpeg(40, 24);
    auto header = photos::read_jpeg_header(photos::memory_source(jpeg));
    ASSERT_TRUE(header.ok()) << base::describe(header.failure());
    EXPECT_EQ(header->frame_marker, 0xc0);
    EXPECT_TRUE(header->baseline());
    EXPECT_EQ(header->width, 40);
    EXPECT_EQ(header->height, 24);
    EXPECT_EQ(header->components, 3);
    EXPECT_FALSE(header->exif);
}

// Scans counted from the first: stuffed bytes, restart markers and fill bytes in the scans' data
// are not markers.
TEST(jpeg_markers, refuses_more_scans_than_the_budget_before_decoding) {
    // Sixteen bytes a scan: its marker with an empty segment, a stuffed 0xff 0x00, the restart
    // marker 0xff 0xd3, and a table's marker behind a fill byte. Only the first pair may count as
    // a scan.
    const bytes scan = {0xff, 0xda, 0x00, 0x02, 0x12, 0xff, 0x00, 0x34, 0xff, 0xd3, 0x56, 0xff, 0xff, 0xc4, 0x00, 0x02};
    const auto file = [&](int scans) {
        bytes out = {0xff, 0xd8};
        for (int i = 0; i < scans; ++i) out.insert(out.end(), scan.begin(), scan.end());
        out.insert(out.end(), {0xff, 0xd9, 0xff, 0xda});  // after the end of image, nothing counts
        return out;
    };
    const bytes most = file(64), one_more = file(65);
    // An empty status means success, so the file that is exactly at the limit must give a false
    // value.
    EXPECT_FALSE(photos::check_jpeg_scans(most.data(), most.size(), 2, "x.jpg"));
    const auto refused = photos::check_jpeg_scans(one_more.data(), one_more.size(), 2, "x.jpg");
    ASSERT_TRUE(refused);
    // The 65th scan's marker stands behind the start of image and 64 whole scans: 2 + 64 * 16 =
    // 1026.
    EXPECT_EQ(base::describe(*refused), "x.jpg: " + std::to_string(2 + 64 * scan.size()) +
                                            ": 65 scans, more than the limit of 64 scans for the scans of one JPEG "
                                            "that is decoded (GYROLUME_JPEG_SCANS raises it)");
}

TEST(jpeg_markers, finds_the_exif_block_and_the_progressive_frame) {
    bytes jpeg = with_exif(baseline_jpeg(16, 8), exif_tiff(6, true));
    // The frame header's marker is the only difference between the two codings here.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
            jpeg[i + 1] = 0xc2;
            break;
        }
    auto header = photos::read_jpeg_header(photos::memory_source(jpeg));
    ASSERT_TRUE(header.ok()) << base::describe(header.failure());
    EXPECT_FALSE(header->baseline());
    ASSERT_TRUE(header->exif);
    // Start of image, then marker and length, then the signature: the TIFF structure begins at 12.
    // This holds because the Exif segment is the first one in the file.
    EXPECT_EQ(header->exif->offset, 2u + 4u + 6u);
    EXPECT_EQ(header->exif->size, exif_tiff(6, true).size());
}

// Each parameter holds a file's bytes and the full text of the error expected for them.
class jpeg_markers_refuses : public ::testing::TestWithParam<bad_bytes> {};

TEST_P(jpeg_markers_refuses, each_fault_with_its_offset) {
    // The source is given a name because the expected messages begin with it.
    auto header = photos::read_jpeg_header(photos::memory_source(GetParam().data, "x.jpg"));
    ASSERT_FALSE(header.ok());
    EXPECT_EQ(base::describe(header.failure()), GetParam().message);
}

const bytes soi = {0xff, 0xd8};
// Thirteen bytes: the marker and a length of 11, which counts itself, for one component of 8x8.
// Whatever follows soi and sof0 in the cases below therefore stands at 15.
const bytes sof0 = cat({bytes{0xff, 0xc0}, be16(11), bytes{8}, be16(8), be16(8), bytes{1, 1, 0x11, 0}});
const bytes sos = cat({bytes{0xff, 0xda}, be16(8), bytes{1, 1, 0, 0, 63, 0}});

// Most faults are reported at the marker of their segment, but a length below 2 at the length
// itself: short_length expects 4, where past_the_end, with its marker in the same place, expects
// 2.
INSTANTIATE_TEST_SUITE_P(
    cases, jpeg_markers_refuses,
    ::testing::Values(
        bad_bytes{"not_a_jpeg", text("GIF89a"), "x.jpg: 0: not a JPEG file"},
        bad_bytes{"empty", {}, "x.jpg: 0: the file ends early"},
        bad_bytes{"no_marker", cat({soi, bytes{0x12, 0x34}}), "x.jpg: 2: a marker was expected"},
        bad_bytes{"ends_before_scan", cat({soi, sof0, bytes{0xff, 0xd9}}), "x.jpg: 15: the image ends before its first scan"},
        bad_bytes{"short_length", cat({soi, bytes{0xff, 0xe0, 0, 1}}), "x.jpg: 4: a segment length below 2"},
        bad_bytes{"past_the_end", cat({soi, bytes{0xff, 0xe0}, be16(100), bytes(10, 0)}),
                 "x.jpg: 2: a segment runs past the end of the file"},
        bad_bytes{"scan_first", cat({soi, sos}), "x.jpg: 2: a scan before the frame header"},
        bad_bytes{"two_frames", cat({soi, sof0, sof0, sos}), "x.jpg: 15: a second frame header"},
        bad_bytes{"frame_length", cat({soi, bytes{0xff, 0xc0}, be16(12), bytes{8}, be16(8), be16(8), bytes{1, 1, 0x11, 0, 0}}),
                 "x.jpg: 2: a frame header whose length does not match its 1 components"},
        bad_bytes{"no_height", cat({soi, bytes{0xff, 0xc0}, be16(11), bytes{8}, be16(0), be16(8), bytes{1, 1, 0x11, 0}, sos}),
                 "x.jpg: 2: a frame without a size (a height given after the scan is not read)"},
        bad_bytes{"endless_fill", cat({soi, bytes(300, 0xff)}), "x.jpg: 2: more than 256 fill bytes"},
        bad_bytes{"endless_segments", [] {
                     // Each comment segment is 4 bytes long and empty, so 1024 of them end at 2 +
                     // 4 * 1024 = 4098, where the next marker is refused.
                     bytes out = soi;
                     for (int i = 0; i < 1100; ++i) out = cat({out, bytes{0xff, 0xfe, 0, 2}});
                     return out;
                 }(),
                 "x.jpg: 4098: more than the limit of 1024 segments for the segments before a JPEG's first scan "
                 "(GYROLUME_JPEG_SEGMENTS raises it)"}),
    case_name);

}  // namespace
