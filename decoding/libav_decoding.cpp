// libgyrolume_decoding.so: the decoding library's one implementation, on libavcodec,
// libavformat and libswscale.
#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "decoding/decoding_library.h"

namespace decoding {
namespace {

// libavformat and libavcodec hold codes with their first letter in the lowest byte.
unsigned libav_tag(std::uint32_t codec) {
    // Reverses the four bytes. Cinepak's 'cvid', 0x63766964, splits into 0x63, 0x7600, 0x690000
    // and 0x64000000, which join to 0x64697663.
    return (codec >> 24) | ((codec >> 8) & 0xff00) | ((codec << 8) & 0xff0000) | (codec << 24);
}

const AVCodec* decoder_for(std::uint32_t codec) {
    // QuickTime's own codes first, then those of AVI that QuickTime movies carry too, as ffmpeg reads them.
    const AVCodecTag* const tables[] = {avformat_get_mov_video_tags(), avformat_get_riff_video_tags(), nullptr};
    // Two steps, each of which may fail: no table knows the code, or this libavcodec has no
    // decoder for the id. Both give null.
    const AVCodecID id = av_codec_get_id(tables, libav_tag(codec));
    return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
}

std::string reason(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // av_strerror writes a generic text for codes it does not know, so the message is not empty;
    // callers read an empty string as success.
    av_strerror(code, text, sizeof text);
    return text;
}

struct codec_context_free {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct frame_free {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct packet_free {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct sws_free {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct format_free {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct io_free {
    void operator()(AVIOContext* io) const {
        // Frees the buffer the context holds now, since libavformat may have swapped the one it
        // was given; avio_context_free leaves the buffer alone.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// Converts decoded frames to 8-bit RGB(A) as ffmpeg converts by default, so that what we show
// is what ffmpeg shows.
class converter {
public:
    bool convert(const AVFrame& frame, bool keep_alpha, picture& out) {
        const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
        out.width = frame.width;
        out.height = frame.height;
        // Four channels need both the caller's wish and a pixel format with alpha; a yuv420p frame
        // stays RGB even with keep_alpha.
        out.channels = keep_alpha && format && (format->flags & AV_PIX_FMT_FLAG_ALPHA) ? 4 : 3;
        const AVPixelFormat target = out.channels == 4 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
        // Ownership is released first because sws_getCachedContext either returns the old context
        // or frees it and makes another. Frames of one size and format thus share a context, and a
        // change of size mid-stream gets a fitting one.
        context_.reset(sws_getCachedContext(context_.release(), frame.width, frame.height, AVPixelFormat(frame.format),
                                            out.width, out.height, target, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!context_ || out.width <= 0 || out.height <= 0) return false;
        // The cast comes first so that the product is computed in size_t and not int; 640 x 480 in
        // RGB gives 921,600 bytes.
        out.pixels.resize(std::size_t(out.width) * out.height * out.channels);
        std::uint8_t* target_planes[4] = {out.pixels.data()};
        int target_strides[4] = {out.width * out.channels};
        sws_scale(context_.get(), frame.data, frame.linesize, 0, frame.height, target_planes, target_strides);
        return true;
    }

private:
    std::unique_ptr<SwsContext, sws_free> context_;
};

codec_about about(std::uint32_t codec) {
    codec_about out;
    const AVCodec* decoder = decoder_for(codec);
    if (!decoder) return out;
    out.name = decoder->name;
    out.long_name = decoder->long_name ? decoder->long_name : decoder->name;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(decoder->id);
    // A codec marked both lossless and lossy, such as JPEG 2000, counts as lossy, because the
    // marks do not tell which mode a movie uses.
    out.lossless = descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS) && !(descriptor->props & AV_CODEC_PROP_LOSSY);
    return out;
}

// Feeds samples to one libavcodec context and turns the frames that come out into pictures. open
// must succeed before send or finish; the context, frame, packet and converter are then reused
// from sample to sample.
class libav_stream_decoder : public stream_decoder {
public:
    std::string open(const stream_setup& setup) {
        // Every fault comes back as a message of ours; libavcodec's own log would only repeat it.
        av_log_set_level(AV_LOG_QUIET);
        const AVCodec* decoder = decoder_for(setup.codec);
        if (!decoder) return "no decoder takes the codec";
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!frame_ || !packet_) return "out of memory";
        // threads 0: as many as libavcodec chooses.
        int code = open_context(decoder, setup, 0);
        // A process or thread limit refuses the decoder's threads: it decodes on the caller's instead.
        if (code == AVERROR(EAGAIN)) code = open_context(decoder, setup, 1);
        if (code < 0) return reason(code);
        palette_ = setup.palette;
        keep_alpha_ = setup.keep_alpha;
        return {};
    }

    std::string send(const std::uint8_t* data, std::size_t size, std::int64_t decode_time, std::int64_t presentation_time,
                     std::vector<timed_picture>& out) override {
        if (size > std::size_t(INT32_MAX)) return reason(AVERROR(EINVAL));
        // The packet only borrows the caller's bytes: with no buffer reference set, it does not
        // free them.
        packet_->data = const_cast<std::uint8_t*>(data);
        packet_->size = int(size);
        packet_->dts = decode_time;
        packet_->pts = presentation_time;
        // The palette travels with the first sample, as libavformat hands it on.
        if (!palette_.empty()) {
            // AVPALETTE_SIZE is 1024 bytes, 256 colours of 4 bytes; the minimum below keeps a
            // longer palette from running past it.
            std::uint8_t* side = av_packet_new_side_data(packet_.get(), AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
            if (side)
                std::copy_n(reinterpret_cast<const std::uint8_t*>(palette_.data()),
                            std::min<std::size_t>(AVPALETTE_SIZE, palette_.size() * 4), side);
            palette_.clear();
        }
        int code = avcodec_send_packet(context_.get(), packet_.get());
        // The same packet carries the next sample, which must not bring this palette again.
        av_packet_free_side_data(packet_.get());
        if (code >= 0) code = receive(out);
        return code < 0 ? reason(code) : std::string();
    }

    std::string finish(std::vector<timed_picture>& out) override {
        // A null packet starts draining: receive then collects the held frames until the end of
        // the stream. The decoder takes no more samples afterwards.
        avcodec_send_packet(context_.get(), nullptr);
        const int code = receive(out);
        return code < 0 ? reason(code) : std::string();
    }

private:
    int open_context(const AVCodec* decoder, const stream_setup& setup, int threads) {
        context_.reset(avcodec_alloc_context3(decoder));
        if (!context_) return AVERROR(ENOMEM);
        context_->codec_tag = libav_tag(setup.codec);
        context_->width = setup.width;
        context_->height = setup.height;
        context_->bits_per_coded_sample = setup.depth;
        context_->thread_count = threads;
        if (setup.max_pixels > 0) context_->max_pixels = setup.max_pixels;
        if (!setup.extradata.empty()) {
            // Allocated with libavutil because the context frees it, and with zeroed padding
            // because libavcodec's readers may run past the end of the data.
            context_->extradata = static_cast<std::uint8_t*>(av_mallocz(setup.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!context_->extradata) return AVERROR(ENOMEM);
            std::copy(setup.extradata.begin(), setup.extradata.end(), context_->extradata);
            context_->extradata_size = int(setup.extradata.size());
        }
        return avcodec_open2(context_.get(), decoder, nullptr);
    }

    int receive(std::vector<timed_picture>& out) {
        for (;;) {
            const int code = avcodec_receive_frame(context_.get(), frame_.get());
            // Both are normal ends: the decoder wants another sample, or draining is complete.
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return 0;
            if (code < 0) return code;
            // A frame decoded with damage is an error here, not a picture; those appended earlier
            // stay in out.
            if (frame_->decode_error_flags || (frame_->flags & AV_FRAME_FLAG_CORRUPT)) return AVERROR_INVALIDDATA;
            timed_picture made;
            // Without a timestamp the picture's place in out serves: the third one gets 2.
            made.time = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp
                                                                        : std::int64_t(out.size());
            if (!pictures_.convert(*frame_, keep_alpha_, made.image)) return AVERROR(EINVAL);
            out.push_back(std::move(made));
            av_frame_unref(frame_.get());
        }
    }

    std::unique_ptr<AVCodecContext, codec_context_free> context_;
    std::unique_ptr<AVFrame, frame_free> frame_;
    std::unique_ptr<AVPacket, packet_free> packet_;
    std::vector<std::uint32_t> palette_;
    bool keep_alpha_ = false;
    converter pictures_;
};

std::unique_ptr<stream_decoder> open_stream(const stream_setup& setup, std::string& failure) {
    auto decoder = std::make_unique<libav_stream_decoder>();
    failure = decoder->open(setup);
    if (!failure.empty()) return nullptr;
    return decoder;
}

// A file's bytes in memory, read by libavformat through callbacks.
struct memory_source {
    const std::uint8_t* data;
    std::size_t size;
    // Stays at or below size, which keeps the subtraction in read from wrapping.
    std::size_t at = 0;

    static int read(void* opaque, std::uint8_t* buffer, int wanted) {
        auto* self = static_cast<memory_source*>(opaque);
        // Near the end less is given than wanted: with 10 bytes, at 8 and wanted 4, it copies 2,
        // and the next call reports the end of file.
        const std::size_t count = std::min(std::size_t(wanted), self->size - self->at);
        if (count == 0) return AVERROR_EOF;
        std::memcpy(buffer, self->data + self->at, count);
        self->at += count;
        return int(count);
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<memory_source*>(opaque);
        if (whence == AVSEEK_SIZE) return std::int64_t(self->size);
        const std::int64_t base = whence == SEEK_CUR ? std::int64_t(self->at) : whence == SEEK_END ? std::int64_t(self->size) : 0;
        const std::int64_t target = base + offset;
        // The end itself is a valid position, from which read reports the end of file; a refused
        // seek does not move.
        if (target < 0 || std::uint64_t(target) > self->size) return AVERROR(EINVAL);
        self->at = std::size_t(target);
        return target;
    }
};

bool decode_still(const std::uint8_t* data, std::size_t size, std::uint64_t max_pixels, bool keep_alpha, picture& out,
                  std::string& failure) {
    av_log_set_level(AV_LOG_QUIET);
    // From here on each owner is declared after what it uses, so on an early return the format
    // closes before its io, and the io goes before the source.
    memory_source source{data, size};
    constexpr int buffer_size = 1 << 16;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(buffer_size));
    std::unique_ptr<AVIOContext, io_free> io(
            buffer ? avio_alloc_context(buffer, buffer_size, 0, &source, memory_source::read, nullptr, memory_source::seek)
                   : nullptr);
    if (!io) {
        // No context took the buffer over, so it is still ours; av_free accepts null.
        av_free(buffer);
        failure = "out of memory";
        return false;
    }
    AVFormatContext* opened = avformat_alloc_context();
    if (!opened) {
        failure = "out of memory";
        return false;
    }
    opened->pb = io.get();
    // Tells libavformat that the io is the caller's, so closing the input leaves it to the
    // unique_ptr.
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    // A failed open frees the context itself, which is why the unique_ptr takes it only
    // afterwards.
    if (const int code = avformat_open_input(&opened, nullptr, nullptr, nullptr); code < 0) {
        failure = "not a picture libavformat recognises: " + reason(code);
        return false;
    }
    std::unique_ptr<AVFormatContext, format_free> format(opened);
    // A failure here is not final: what stays unknown shows in the stream search, the size check
    // or the decoder.
    avformat_find_stream_info(format.get(), nullptr);
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        failure = "it holds no picture";
        return false;
    }
    const AVCodecParameters* parameters = format->streams[stream]->codecpar;
    // Negative sizes count as 0 so that they do not turn into huge unsigned values, and the
    // product is taken in 64 bits. An unknown size of 0 passes; the decoded frame is checked again
    // below.
    if (std::uint64_t(std::max(parameters->width, 0)) * std::uint64_t(std::max(parameters->height, 0)) > max_pixels) {
        failure = "the picture of " + std::to_string(parameters->width) + " x " + std::to_string(parameters->height) +
                  " pixels is larger than the " + std::to_string(max_pixels) + " pixels allowed";
        return false;
    }
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    std::unique_ptr<AVCodecContext, codec_context_free> context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0 ||
        avcodec_open2(context.get(), codec, nullptr) < 0) {
        failure = std::string("no decoder opens its ") + avcodec_get_name(parameters->codec_id) + " picture";
        return false;
    }
    std::unique_ptr<AVPacket, packet_free> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, frame_free> frame(av_frame_alloc());
    if (!packet || !frame) {
        failure = "out of memory";
        return false;
    }
    int code = 0;
    bool sent_all = false;
    for (;;) {
        code = avcodec_receive_frame(context.get(), frame.get());
        if (code >= 0) break;
        // EAGAIN normally asks for another packet, but after the flush there is none to come, so
        // it ends the loop as a failure.
        if (code != AVERROR(EAGAIN) || sent_all) {
            failure = "its picture cannot be decoded: " + reason(code);
            return false;
        }
        code = av_read_frame(format.get(), packet.get());
        if (code == AVERROR_EOF) {
            sent_all = true;
            // The flush makes the decoder give up a frame it may hold back, and the next round
            // asks for it.
            avcodec_send_packet(context.get(), nullptr);
            continue;
        }
        if (code < 0) {
            failure = "its picture cannot be read: " + reason(code);
            return false;
        }
        if (packet->stream_index == stream) code = avcodec_send_packet(context.get(), packet.get());
        av_packet_unref(packet.get());
        if (code < 0 && code != AVERROR(EAGAIN)) {
            failure = "its picture cannot be decoded: " + reason(code);
            return false;
        }
    }
    // The container's size can differ from the decoded one, so the limit is applied to the real
    // frame before its RGB copy is allocated.
    if (std::uint64_t(frame->width) * std::uint64_t(frame->height) > max_pixels) {
        failure = "the decoded picture is larger than the " + std::to_string(max_pixels) + " pixels allowed";
        return false;
    }
    converter pictures;
    if (!pictures.convert(*frame, keep_alpha, out)) {
        failure = "its pixels cannot be converted to RGB";
        return false;
    }
    return true;
}

// Filled by position, so the order must be that of library's members.
const library the_library = {library_version, about, open_stream, decode_still};

}  // namespace
}  // namespace decoding

// Typed as the loader calls it, which cannot know the type it serves.
extern "C" __attribute__((visibility("default"))) const void* gyrolume_decoding_library() {
    return &decoding::the_library;
}
