/*
 * Turns a compressed picture in memory into packed 8-bit RGB through libavcodec, and resizes RGB
 * pictures through libswscale. Both calls end in one conversion helper: decoding uses it to change
 * the pixel format at the same size, scaling to change the size in the same format. The libraries'
 * objects are held by unique_ptr, so an early return with an error releases them too.
 */
#include "photos/picture_codec_libav.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <memory>

#include "photos/picture_limits.h"

namespace photos {

namespace {

// The libav free functions take the address of a pointer and set it to null. Here that is the
// deleter's own copy, so the unique_ptr is not disturbed.
struct context_free {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct frame_free {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct packet_free {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct scaler_free {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// A negative code is a libav error, and its text is added to the reason; with the default 0 the
// reason stands alone.
quicktime::error failed(const std::string& path, const std::string& what, int code = 0) {
    std::string reason = what;
    if (code < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        reason += std::string(": ") + text;
    }
    return quicktime::error{quicktime::error::kind::invalid_data, reason, 0, path};
}

// A format not listed gives the id for no codec, for which no decoder is found, so the caller
// reports it as unsupported.
AVCodecID decoder_of(picture_format format) {
    switch (format) {
        case picture_format::webp: return AV_CODEC_ID_WEBP;
        case picture_format::tiff: return AV_CODEC_ID_TIFF;
        case picture_format::bmp: return AV_CODEC_ID_BMP;
        default: return AV_CODEC_ID_NONE;
    }
}

// Converts any frame of size w x h to packed RGB of out_w x out_h.
quicktime::result<rgb_picture> convert(const std::uint8_t* const* planes, const int* strides, AVPixelFormat format,
                                       int w, int h, std::uint32_t out_w, std::uint32_t out_h, int flags,
                                       const std::string& path) {
    std::unique_ptr<SwsContext, scaler_free> scaler(
            sws_getContext(w, h, format, int(out_w), int(out_h), AV_PIX_FMT_RGB24, flags, nullptr, nullptr, nullptr));
    if (!scaler) return failed(path, "libswscale cannot convert this picture");
    rgb_picture picture;
    picture.width = out_w;
    picture.height = out_h;
    // Rows are packed with no padding, to match the stride given below: 20x12 takes 60 bytes a
    // row, 720 in all.
    picture.pixels.resize(std::size_t(out_w) * out_h * 3);
    std::uint8_t* out_planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    int out_strides[4] = {int(out_w) * 3, 0, 0, 0};
    sws_scale(scaler.get(), planes, strides, 0, h, out_planes, out_strides);
    return picture;
}

}  // namespace

quicktime::result<rgb_picture> decode_with_libav(const std::vector<std::uint8_t>& bytes, picture_format format,
                                                 const std::string& path) {
    const AVCodec* decoder = avcodec_find_decoder(decoder_of(format));
    if (!decoder)
        return quicktime::error{quicktime::error::kind::unsupported,
                                std::string("this build's libavcodec does not decode ") + format_name(format), 0, path};
    std::unique_ptr<AVCodecContext, context_free> context(avcodec_alloc_context3(decoder));
    std::unique_ptr<AVFrame, frame_free> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, packet_free> packet(av_packet_alloc());
    // The packet's size is an int and its padding is added on top, so the sum must fit; this also
    // makes the cast to int below lossless.
    if (!context || !frame || !packet || bytes.size() > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return quicktime::error{quicktime::error::kind::no_memory, "no memory to decode the picture", 0, path};
    // Set before the decoder is opened, so that it refuses an oversized picture itself instead of
    // first allocating the frame.
    context->max_pixels = max_picture_pixels;
    context->thread_count = 1;
    if (int code = avcodec_open2(context.get(), decoder, nullptr); code < 0)
        return failed(path, "libavcodec cannot open its decoder", code);
    // The decoder reads a little past the data: the packet is padded.
    if (int code = av_new_packet(packet.get(), int(bytes.size())); code < 0)
        return failed(path, "no memory for the picture", code);
    std::copy(bytes.begin(), bytes.end(), packet->data);
    int code = avcodec_send_packet(context.get(), packet.get());
    // The null packet marks the end of input; without it a decoder that holds frames back could
    // ask for more data instead of giving the picture. One frame is received, so later pictures in
    // the file are ignored.
    if (code >= 0) code = avcodec_send_packet(context.get(), nullptr);
    if (code >= 0) code = avcodec_receive_frame(context.get(), frame.get());
    if (code < 0) return failed(path, std::string(format_name(format)) + " picture does not decode", code);
    const int w = frame->width, h = frame->height;
    // The signs are tested first because a negative side would turn into a huge unsigned one, and
    // the product is taken in 64 bits so it cannot overflow.
    if (w <= 0 || h <= 0 || std::uint32_t(w) > max_picture_side || std::uint32_t(h) > max_picture_side ||
        std::uint64_t(w) * std::uint64_t(h) > max_picture_pixels)
        return failed(path, std::to_string(w) + "x" + std::to_string(h) + " is beyond the picture limits");
    return convert(frame->data, frame->linesize, AVPixelFormat(frame->format), w, h, std::uint32_t(w),
                   std::uint32_t(h), SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, path);
}

// The source rows must be packed, width * 3 bytes each, as the decoder here leaves them. An error
// carries an empty path, since only pixels are known at this point.
quicktime::result<rgb_picture> scaled_lanczos(const rgb_picture& picture, std::uint32_t width, std::uint32_t height) {
    const std::uint8_t* planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(picture.width) * 3, 0, 0, 0};
    return convert(planes, strides, AV_PIX_FMT_RGB24, int(picture.width), int(picture.height), width, height,
                   SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, "");
}

}  // namespace photos
