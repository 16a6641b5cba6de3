/*
 * Turns the samples of a video track into pictures a browser can show, as views of the movie's own
 * bytes or as pictures encoded anew. read_page_frames finds the samples, insists on one codec for
 * the track and picks the path. Samples that browsers decode are handed out untouched; the rest go
 * through transcode, which builds the decoder's setup from the sample description, sends the
 * samples in table order, encodes what comes back and sorts it by presentation time. Encoded bytes
 * are counted against the page's budget, and a lossless codec refused as PNG is tried again as
 * JPEG.
 */
#include "viewer/page_frames.h"

#include <algorithm>
#include <array>
#include <memory>

#include <png.h>
#include <turbojpeg.h>

#include "budgets/budgets.h"
#include "decoding/decoding_loader.h"
#include "host/movie_output/codecs.h"
#include "quicktime/atom_reader.h"
#include "quicktime/big_endian.h"
#include "quicktime/sample_places.h"
#include "quicktime/sample_table.h"
#include "viewer/jpeg_frames.h"

namespace viewer {
namespace {

using quicktime::four_char_code;
using base::invalid_data;
using quicktime::make_code;

constexpr int jpeg_quality = 92;
// The sample description's fixed part: format, data reference, versions, sizes, name, depth, color table ID.
constexpr std::size_t video_description_size = 86;

// The decoders of the codecs whose frames go into a page as they are, named as libavcodec names
// them without loading it: `gyrolume info` of such a movie needs no decoding library.
std::string kept_codec_decoder(four_char_code codec) {
    // An empty result tells decoder_name that the codec is not one of these and that the library
    // has to be asked.
    const host::codec_record* written = host::codec_with_code(codec);
    return written && written->browsers_decode ? written->libavcodec_decoder : "";
}

// Gives 'cvid' (Cinepak) for a codec the library knows, and the bare quoted code for one it does
// not, which an empty `about.name` signals.
std::string codec_label(four_char_code codec, const decoding::codec_about& about) {
    std::string label = "'" + quicktime::code_text(codec) + "'";
    if (!about.name.empty()) label += " (" + about.long_name + ")";
    return label;
}

// Lets a unique_ptr<void> own the TurboJPEG handle, so that the many early returns of transcode
// release it.
struct tj_free {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// The classic 256-colour system palette that paletted frames without a colour table of their own use:
// the 6×6×6 cube from white down, then ramps of red, green, blue and grey, then black.
std::vector<std::uint32_t> default_palette() {
    // The order matters, since a pixel's value is its index here. The cube gives 215 colours, its
    // black being left out, four ramps of ten make 255, and the black at the end is entry 255 of
    // 256.
    std::vector<std::uint32_t> colors;
    const std::uint8_t cube[] = {0xff, 0xcc, 0x99, 0x66, 0x33, 0x00};
    for (std::uint8_t r : cube)
        for (std::uint8_t g : cube)
            for (std::uint8_t b : cube)
                if (r || g || b) colors.push_back(0xff000000u | r << 16 | g << 8 | b);
    const std::uint8_t ramp[] = {0xee, 0xdd, 0xbb, 0xaa, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    // Channels 2, 1 and 0 shift a level by 16, 8 and 0 bits: the red ramp, then green, then blue.
    for (int channel = 2; channel >= 0; --channel)
        for (std::uint8_t level : ramp) colors.push_back(0xff000000u | std::uint32_t(level) << (8 * channel));
    for (std::uint8_t level : ramp) colors.push_back(0xff000000u | level << 16 | level << 8 | level);
    colors.push_back(0xff000000u);
    return colors;
}

// The decoder-specific bytes inside an MPEG-4 elementary stream descriptor: tag 3, then 4, then 5.
std::vector<std::uint8_t> esds_setup(const std::vector<std::uint8_t>& body) {
    std::size_t at = 4;  // version and flags
    // Steps over one descriptor's tag and length, leaving `at` on its first content byte. The
    // length takes up to four bytes of seven bits, the high bit meaning that more follow: 0x81
    // 0x05 is 1 × 128 + 5 = 133.
    auto descriptor = [&](std::uint8_t tag, std::size_t& length) {
        if (at >= body.size() || body[at] != tag) return false;
        ++at;
        length = 0;
        for (int i = 0; i < 4 && at < body.size(); ++i) {
            const std::uint8_t b = body[at++];
            length = length << 7 | (b & 0x7f);
            if (!(b & 0x80)) break;
        }
        // The slice returned at the end relies on this check to stay inside the body.
        return length <= body.size() - std::min(at, body.size());
    };
    std::size_t length = 0;
    if (!descriptor(3, length)) return {};
    if (at + 3 > body.size()) return {};
    // Two bytes of stream ID stand before the flags. Each flag tested below announces an optional
    // field to step over: two bytes, a string led by its length byte, two bytes. Should `at` pass
    // the end on the way, the next descriptor call returns false.
    const std::uint8_t flags = body[at + 2];
    at += 3;
    if (flags & 0x80) at += 2;
    if (flags & 0x40 && at < body.size()) at += 1 + body[at];
    if (flags & 0x20) at += 2;
    if (!descriptor(4, length)) return {};
    // The decoder configuration's fixed fields: object type, stream type, a three-byte buffer size
    // and two four-byte bit rates, 13 bytes in all.
    at += 13;
    if (!descriptor(5, length)) return {};
    return {body.begin() + std::ptrdiff_t(at), body.begin() + std::ptrdiff_t(at + length)};
}

// What a decoder needs from the sample description beyond the samples: the picture's size and
// depth, the palette of a paletted picture, and the codec's own setup bytes.
base::result<decoding::stream_setup> read_setup(const std::vector<std::uint8_t>& description, four_char_code codec) {
    // With the fixed part known to be there, the reads up to the color table ID need no checks of
    // their own.
    if (description.size() < video_description_size)
        return invalid_data(0, "the video sample description has " + std::to_string(description.size()) +
                                   " bytes, " + std::to_string(video_description_size) + " needed");
    std::optional<base::error> failure;
    quicktime::atom_reader in(description.data(), description.size(), 0, &failure);
    in.skip(32);
    decoding::stream_setup setup;
    setup.codec = codec;
    setup.width = in.u16();
    setup.height = in.u16();
    // The reader stands at byte 36 after width and height; the depth is at byte 82 and the color
    // table ID at 84.
    in.skip(82 - 36);
    setup.depth = in.u16();
    const std::int16_t color_table = in.s16();
    // The mask turns 40 into 8 and 33 into 1, and leaves 24 as it is. A color table ID of zero
    // means that the table itself follows in the description.
    const int bits = setup.depth & 0x1f;  // depths 33 to 40 are the grey versions of 1 to 8
    if (bits <= 8 && color_table == 0) {
        in.skip(6);
        // The table stores its last index, not its count: 255 stands for 256 entries of 8 bytes.
        const std::uint16_t last = in.u16();
        if (!in.check_table(std::uint64_t(last) + 1, 8, "colour table")) return *failure;
        // Starting from opaque black gives the indices beyond a short table a defined colour.
        setup.palette.assign(256, 0xff000000u);
        // Entries stand in index order; writers leave their value field zero.
        for (unsigned i = 0; i <= last; ++i) {
            in.skip(2);
            // Channels are 16 bits wide and their high byte is kept, 0xffff becoming 0xff. The
            // declarations read the stream in turn, so their order has to stay red, green, blue.
            const std::uint32_t r = in.u16() >> 8, g = in.u16() >> 8, b = in.u16() >> 8;
            // Entries past 256 are read but dropped, because the reader must end where the
            // extensions begin.
            if (i < 256) setup.palette[i] = 0xff000000u | r << 16 | g << 8 | b;
        }
    } else if (setup.depth == 8) {
        setup.palette = default_palette();
    }
    // Extensions start at byte 86 without a colour table; one of 256 entries moves them to 86 + 8
    // + 2048 = 2142.
    const std::size_t extensions = description.size() - in.remaining();
    if (codec == make_code("SVQ3")) {
        // Sorenson Video 3 finds its sequence header anywhere in the extensions.
        setup.extradata.assign(description.begin() + std::ptrdiff_t(extensions), description.end());
        return setup;
    }
    quicktime::atom header;
    std::optional<quicktime::atom_reader> body;
    std::optional<base::error> extension_failure;
    quicktime::atom_reader atoms(description.data() + extensions, description.size() - extensions, extensions,
                                 &extension_failure);
    // Setup atoms are taken whole, except 'esds', whose bytes for the decoder are wrapped in
    // descriptors. If several are present, the last one wins.
    while (atoms.next_atom(header, body)) {
        if (header.type == make_code("avcC") || header.type == make_code("hvcC") || header.type == make_code("glbl") ||
            header.type == make_code("av1C"))
            setup.extradata = body->rest();
        else if (header.type == make_code("esds"))
            setup.extradata = esds_setup(body->rest());
    }
    return setup;
}

// Returns an empty string on failure, as encode_jpeg does; transcode tells a failed picture by
// that.
std::string encode_png(const decoding::picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = picture.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Written once into room for the worst case, rather than once more to learn the size.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::string out(size, '\0');
    // `size` goes in as the room available and comes out as the bytes written, hence the resize
    // after it. The row stride of 0 means rows without padding.
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.pixels.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

// Full chroma: the picture was converted to RGB once already, and halving its colour again shows.
std::string encode_jpeg(void* handle, const decoding::picture& picture) {
    // A null buffer makes TurboJPEG allocate one itself, which has to go back through tjFree once
    // its bytes are copied.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int failed = tjCompress2(handle, picture.pixels.data(), picture.width, 0, picture.height,
                                   picture.channels == 4 ? TJPF_RGBA : TJPF_RGB, &buffer, &size, TJSAMP_444,
                                   jpeg_quality, TJFLAG_ACCURATEDCT);
    std::string out = failed ? std::string() : std::string(reinterpret_cast<char*>(buffer), size);
    tjFree(buffer);
    return out;
}

// The frames of a page are bounded by the page's budget, shared by its tracks.
std::string over_page_budget(std::uint64_t budget, const std::string& as = "") {
    // Whole mebibytes are written as such, 1048576 giving "1 MiB", and other budgets in bytes.
    // `as` names the picture format that did not fit.
    return "its frames make more than " +
           (budget % (1 << 20) == 0 ? std::to_string(budget >> 20) + " MiB" : std::to_string(budget) + " bytes") + as +
           " (" + budgets::view_page_frame_bytes.variable + " raises the limit)";
}

// A frame's decoded size is checked before its decoder allocates it: four bytes a pixel.
std::int64_t max_frame_pixels() { return std::int64_t(budgets::limit(budgets::view_frame_bytes) / 4); }

// An empty string means that the size is accepted. The product is taken in 64 bits: 16000 x 16000
// pixels need 1024000000 bytes. A width or height of zero is refused too.
std::string frame_size_refusal(std::int64_t width, std::int64_t height) {
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
    if (width > 0 && height > 0 && bytes <= budgets::limit(budgets::view_frame_bytes)) return "";
    return "a frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels decodes to " +
           budgets::over(budgets::view_frame_bytes, bytes);
}

// Each sample's composition time offset, from the 'ctts' table; all zero without one.
std::vector<std::int64_t> composition_offsets(const quicktime::sample_table& table) {
    // Samples that the table's runs do not reach keep the zero set here, as do all of them when
    // the table fails its check.
    std::vector<std::int64_t> offsets(table.sample_count, 0);
    for (const quicktime::raw_atom& other : table.other) {
        if (other.type != quicktime::codes::ctts) continue;
        std::optional<base::error> failure;
        quicktime::atom_reader in(other.payload.data(), other.payload.size(), 0, &failure);
        in.skip(4);
        const std::uint32_t runs = in.u32();
        if (!in.check_table(runs, 8, "composition offset table")) break;
        std::size_t sample = 0;
        for (std::uint32_t r = 0; r < runs; ++r) {
            const std::uint32_t count = in.u32();
            const std::int32_t offset = in.s32();
            // Each run gives one offset to `count` samples: runs (2, 10) and (1, 0) yield 10, 10,
            // 0. The bound on `sample` stops a run that claims more samples than the track has.
            for (std::uint32_t i = 0; i < count && sample < offsets.size(); ++i) offsets[sample++] = offset;
        }
    }
    return offsets;
}

// Decodes every sample in order and encodes each picture; frames come back in presentation order.
base::result<page_frames> transcode(const quicktime::track& track, const std::vector<std::uint8_t>& file,
                                         const std::vector<quicktime::sample_place>& places, four_char_code codec,
                                         const decoding::library& decoders, std::uint64_t budget, bool as_png) {
    const decoding::codec_about about = decoders.about(codec);
    const std::string label = codec_label(codec, about);
    if (about.name.empty())
        return base::unsupported(0, "its frames are compressed with " + label +
                                                 ", which neither a browser nor libavcodec decodes");
    auto setup = read_setup(track.content.samples.descriptions.front(), codec);
    if (!setup) return setup.failure();
    // JPEG has no alpha channel, so transparency is asked for only when the pictures become PNG.
    setup->keep_alpha = as_png;
    if (std::string refusal = frame_size_refusal(setup->width, setup->height); !refusal.empty())
        return base::unsupported(0, refusal);
    // A bitstream can state a size other than the description's, so the decoder gets the same
    // limit, in pixels.
    setup->max_pixels = max_frame_pixels();
    std::unique_ptr<void, tj_free> jpeg(tjInitCompress());
    if (!jpeg) return base::error{base::error::kind::no_memory, "out of memory", 0, {}};
    std::string failure;
    std::unique_ptr<decoding::stream_decoder> decoder = decoders.open_stream(*setup, failure);
    if (!decoder)
        return base::unsupported(0, "libavcodec cannot open its decoder for " + label + ": " + failure);

    const std::vector<std::int64_t> offsets = composition_offsets(track.content.samples);
    // Decode times follow the order of `places`, so that one index serves both, and `offsets` as
    // well.
    std::vector<std::int64_t> decode_times;
    decode_times.reserve(places.size());
    quicktime::for_each_sample_start(track.content.samples,
                                     [&](std::uint64_t time) { decode_times.push_back(std::int64_t(time)); });

    struct encoded_frame {
        std::int64_t time = 0;  // presentation time, in media units
        std::string bytes;
    };
    std::vector<encoded_frame> encoded;
    std::uint64_t total = 0;
    std::vector<decoding::timed_picture> pictures;
    // Encodes the pictures decoded so far; false when one cannot be encoded.
    auto encode = [&] {
        for (decoding::timed_picture& p : pictures) {
            std::string bytes = as_png ? encode_png(p.image) : encode_jpeg(jpeg.get(), p.image);
            if (bytes.empty()) return false;
            total += bytes.size();
            encoded.push_back({p.time, std::move(bytes)});
        }
        pictures.clear();
        return true;
    };
    // The budget is tested before each sample, so decoding stops soon after it is passed instead
    // of running through the whole movie.
    for (std::size_t i = 0; i < places.size() && total <= budget; ++i) {
        const std::int64_t decode_time = i < decode_times.size() ? decode_times[i] : std::int64_t(i);
        // A picture is shown at its decode time plus its offset: 200 with an offset of 100 gives
        // 300. The decoder may hand back no picture yet, or earlier ones.
        failure = decoder->send(file.data() + places[i].offset, places[i].size, decode_time,
                                decode_time + (i < offsets.size() ? offsets[i] : 0), pictures);
        if (failure.empty() && !encode()) failure = "its picture cannot be encoded";
        if (!failure.empty())
            return invalid_data(places[i].offset, "frame " + std::to_string(i) + ", compressed with " + label +
                                                          ", cannot be decoded: " + failure);
    }
    if (total <= budget) {
        // Fetches the pictures a decoder still holds back, as those that reorder frames do. It is
        // pointless once the budget is passed.
        failure = decoder->finish(pictures);
        if (failure.empty() && !encode()) failure = "its picture cannot be encoded";
        if (!failure.empty())
            return invalid_data(0, "the last frames, compressed with " + label + ", cannot be decoded: " + failure);
    }
    // Tested again because the last pictures count too. The error's kind matters: read_page_frames
    // answers an unsupported PNG attempt with a JPEG one.
    if (total > budget)
        return base::unsupported(0, over_page_budget(budget, as_png ? " as PNG pictures" : " as JPEG pictures"));
    // Fewer pictures than samples is an error, not a shorter film: 4 pictures from 6 samples name
    // frame 4 and report 2 without a picture.
    if (encoded.size() < places.size())
        return invalid_data(places[encoded.size()].offset,
                            "frame " + std::to_string(encoded.size()) + ", compressed with " + label +
                                    ", cannot be decoded: " + std::to_string(places.size() - encoded.size()) +
                                    " frames gave no picture");
    // Pictures leave the decoder with their own times, and the page wants them in that order;
    // equal times keep the order in which they came.
    std::stable_sort(encoded.begin(), encoded.end(),
                     [](const encoded_frame& a, const encoded_frame& b) { return a.time < b.time; });
    page_frames out;
    out.transcoded = true;
    for (encoded_frame& e : encoded) {
        // The view and the owner travel together in a page_frame. The string lives on the heap, so
        // the view stays valid when the frame is moved or copied.
        auto bytes = std::make_shared<const std::string>(std::move(e.bytes));
        out.frames.push_back({host::record_of(as_png ? host::frame_codec::png : host::frame_codec::jpeg).mime_type, *bytes, bytes});
    }
    return out;
}

}  // namespace

std::string decoder_name(four_char_code codec) {
    // The records are asked first, since loading the library is the costly step they spare. An
    // empty result means that the library loaded but has no such decoder.
    if (std::string kept = kept_codec_decoder(codec); !kept.empty()) return kept;
    std::string failure;
    const decoding::library* decoders = decoding::load_library(failure);
    if (!decoders) return "unknown: the decoding library cannot be loaded";
    const decoding::codec_about about = decoders->about(codec);
    return about.name.empty() ? std::string() : about.name + " (" + about.long_name + ")";
}

base::result<page_frames> read_page_frames(const quicktime::track& track, const std::vector<std::uint8_t>& file,
                                                std::uint64_t budget) {
    auto places = quicktime::sample_places(track, file.size());
    if (!places) return places.failure();
    const auto& descriptions = track.content.samples.descriptions;
    // Eight bytes are the least that hold the size and the format code, which is read from byte 4.
    if (descriptions.empty() || descriptions.front().size() < 8)
        return invalid_data(0, "track " + std::to_string(track.id) + " has no video sample description");
    const auto& format = descriptions.front();
    const four_char_code codec = four_char_code(quicktime::read_big_endian(format.data() + 4, 4));
    // One decoder, set up from the first description, handles the whole track, so another format
    // code in a later description is refused.
    for (const auto& description : descriptions) {
        if (description.size() < 8 || !std::equal(description.begin() + 4, description.begin() + 8,
                                                   descriptions.front().begin() + 4))
            return base::unsupported(0, "track " + std::to_string(track.id) +
                                                     " mixes frames of several codecs");
    }
    // The codecs written here that browsers decode as they have always been shown; the other
    // JPEG-based codecs when every frame is a picture that browsers decode.
    const host::codec_record* written = host::codec_with_code(codec);
    const char* browser_type = written && written->browsers_decode ? written->mime_type : nullptr;
    // Width and height lie at bytes 32 to 35, hence the 36 bytes asked for.
    if (!browser_type && jpeg_based(codec) && format.size() >= 36) {
        const int width = int(quicktime::read_big_endian(format.data() + 32, 2));
        const int height = int(quicktime::read_big_endian(format.data() + 34, 2));
        // It is all or nothing: a single sample that fails the test sends the whole track to the
        // decoder.
        const bool whole = std::all_of(places->begin(), places->end(), [&](const quicktime::sample_place& place) {
            return browser_decodes_jpeg({reinterpret_cast<const char*>(file.data()) + place.offset, place.size}, width,
                                        height);
        });
        if (whole) browser_type = host::record_of(host::frame_codec::jpeg).mime_type;
    }
    // These frames have no owner of their own, hence the null; they are views into `file`.
    if (browser_type) {
        page_frames out;
        // Kept frames cost nothing here: what a page embeds of them is bounded where it is written.
        for (const quicktime::sample_place& place : *places) {
            out.frames.push_back(
                    {browser_type, {reinterpret_cast<const char*>(file.data()) + place.offset, place.size}, nullptr});
        }
        return out;
    }
    std::string failure;
    const decoding::library* decoders = decoding::load_library(failure);
    if (!decoders)
        return base::unsupported(0, "decoding its frames, compressed with '" + quicktime::code_text(codec) +
                                                 "', needs the decoding library: " + failure);
    // PNG keeps a lossless codec exact. Success or a decoding error is final, while a refusal
    // leads to a second attempt that decodes from the start as JPEG. A refusal with another cause,
    // such as the frame size, comes up again there and is returned then.
    if (decoders->about(codec).lossless) {
        auto png = transcode(track, file, *places, codec, *decoders, budget, true);
        if (png || png.failure().what != base::error::kind::unsupported) return png;
    }
    return transcode(track, file, *places, codec, *decoders, budget, false);
}

}  // namespace viewer
