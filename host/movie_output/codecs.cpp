/*
 * Keeps one table that pairs each frame codec with its names and its encoder, and answers lookups
 * by enum value, option or QuickTime code with a linear scan of it.
 */
#include "host/movie_output/codecs.h"

namespace host {

const std::vector<codec_record>& codecs() {
    // Built on the first call and never changed after, so the pointers and references the lookups
    // hand out stay valid and can be compared as identities.
    static const std::vector<codec_record> table = {
        {frame_codec::jpeg, "jpeg", quicktime::make_code("jpeg"), "Photo - JPEG", "image/jpeg", true, "mjpeg (MJPEG (Motion JPEG))",
         [](const std::uint8_t* rgb, int width, int height, const frame_encoding& encoding) {
             return encode_jpeg(rgb, width, height, encoding.jpeg_quality);
         }},
        {frame_codec::png, "png", quicktime::make_code("png "), "PNG", "image/png", true, "png (PNG (Portable Network Graphics) image)",
         [](const std::uint8_t* rgb, int width, int height, const frame_encoding&) {
             // PNG is lossless, so the encoding's quality is ignored here.
             return encode_png(rgb, width, height);
         }},
    };
    return table;
}

const codec_record& record_of(frame_codec codec) {
    for (const codec_record& record : codecs())
        if (record.codec == codec) return record;
    // A reference has to name some row, so a value without one falls back to the first, JPEG.
    return codecs().front();
}

const codec_record* codec_named(const std::string& option) {
    for (const codec_record& record : codecs())
        if (option == record.option) return &record;
    return nullptr;
}

const codec_record* codec_with_code(quicktime::four_char_code code) {
    for (const codec_record& record : codecs())
        if (record.quicktime_code == code) return &record;
    return nullptr;
}

std::vector<std::string> codec_options() {
    std::vector<std::string> options;
    for (const codec_record& record : codecs()) options.push_back(record.option);
    return options;
}

}  // namespace host
