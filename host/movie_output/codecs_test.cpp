/*
 * Checks that the codec table agrees with itself: each row must come back from all three lookups
 * and its encoder must yield bytes of the type it claims, while names and codes outside the table
 * find nothing.
 */
#include "host/movie_output/codecs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace host {
namespace {

// The first bytes of a picture file of each type a codec's samples are.
std::string signature_of(const std::string& mime_type) {
    if (mime_type == "image/jpeg") return "\xff\xd8\xff";
    if (mime_type == "image/png") return "\x89PNG\r\n\x1a\n";
    // An unknown type gives an empty signature, which the test below rejects, since comparing zero
    // bytes would match whatever the encoder made.
    return {};
}

TEST(codecs, each_is_found_by_its_option_and_its_code_and_encodes_a_picture_of_its_type) {
    const std::vector<std::uint8_t> rgb(8 * 4 * 3, 128);
    for (const codec_record& record : codecs()) {
        SCOPED_TRACE(record.option);
        // Addresses are compared rather than contents, so two rows sharing an option, a code or an
        // enum value fail here: the scan returns the first of them for both.
        EXPECT_EQ(codec_named(record.option), &record);
        EXPECT_EQ(codec_with_code(record.quicktime_code), &record);
        EXPECT_EQ(&record_of(record.codec), &record);
        const std::vector<std::uint8_t> sample = record.encode(rgb.data(), 8, 4, frame_encoding{record.codec, 90});
        const std::string signature = signature_of(record.mime_type);
        ASSERT_FALSE(signature.empty()) << record.mime_type;
        // Must stop the test on failure, or memcmp would read past the end of a short sample.
        ASSERT_GE(sample.size(), signature.size());
        EXPECT_EQ(std::memcmp(sample.data(), signature.data(), signature.size()), 0);
    }
}

TEST(codecs, the_option_takes_each_codec_in_order_and_no_other) {
    EXPECT_EQ(codec_options(), (std::vector<std::string>{"jpeg", "png"}));
    EXPECT_EQ(codec_named("webp"), nullptr);
    // Options match case-sensitively.
    EXPECT_EQ(codec_named("JPEG"), nullptr);
    EXPECT_EQ(codec_with_code(quicktime::make_code("mjpa")), nullptr);
}

TEST(codecs, the_movie_file_names_them_as_quicktime_does) {
    EXPECT_EQ(record_of(frame_codec::jpeg).quicktime_code, quicktime::make_code("jpeg"));
    EXPECT_STREQ(record_of(frame_codec::jpeg).compressor_name, "Photo - JPEG");
    EXPECT_EQ(record_of(frame_codec::png).quicktime_code, quicktime::make_code("png "));
    EXPECT_STREQ(record_of(frame_codec::png).compressor_name, "PNG");
}

}  // namespace
}  // namespace host
