/*
 * Streams encoded frames into a movie file and describes them afterwards. create writes
 * placeholder headers and prepares a one-track movie record; append_sample writes each frame and
 * extends that record's tables; finish patches the media data size, appends the movie atom built
 * from the record and closes the file. The flags finished_ and failed_ close the writer to further
 * steps, and the destructor removes a file that was not finished.
 */
#include "quicktime/linear_movie_writer.h"

#include <cstring>

#include "quicktime/byte_writer.h"

namespace quicktime {

namespace {

// The media data start with a 'wide' atom so that a header of 16 bytes fits when the data
// pass 4 GiB; otherwise the 8-byte mdat header after it is enough.
constexpr std::uint64_t mdat_start = 8;

}  // namespace

// The leading 86 is the size of the whole entry, itself included, and must change with the fields:
// 16 bytes up to the reference index, 34 up to the frame count, 32 for the name, 4 for depth and
// color table.
std::vector<std::uint8_t> video_sample_description(const linear_movie_format& format) {
    byte_writer out;
    out.u32(86);
    out.u32(format.codec);
    out.zeros(6);
    out.u16(1);  // data reference index
    out.u16(0);  // version
    out.u16(0);  // revision
    out.u32(0);  // vendor
    out.u32(0);  // temporal quality
    out.u32(0x200);  // spatial quality: normal
    out.u16(format.width);
    out.u16(format.height);
    // Resolutions are 16.16 fixed point: 0x0048 is 72, with a zero fraction.
    out.u32(0x00480000);  // 72 dpi
    out.u32(0x00480000);
    out.u32(0);  // data size
    out.u16(1);  // frames per sample
    // The name field has a fixed 32 bytes: a length byte and 31 for the text. "Photo - JPEG" has
    // 12 bytes, so 19 zeros follow it.
    std::size_t name_length = format.compressor_name.size() > 31 ? 31 : format.compressor_name.size();
    out.u8(std::uint8_t(name_length));
    out.bytes(format.compressor_name.data(), name_length);
    out.zeros(31 - name_length);
    out.u16(format.depth);
    out.u16(0xffff);  // no color table
    return out.take();
}

result<linear_movie_writer> linear_movie_writer::create(const std::string& path, const linear_movie_format& format) {
    // Checked before the file is created, so a refused format touches nothing on disk.
    if (format.width == 0 || format.height == 0 || format.time_scale == 0)
        return error{error::kind::unsupported, "a movie needs a size and a time scale", 0, path};
    auto opened = file::create(path, false);
    if (!opened) return opened.failure();

    linear_movie_writer writer;
    writer.out_ = std::move(*opened);
    byte_writer header;
    // Two 8-byte headers come first, so the first sample lands at offset 16.
    header.u32(8);
    header.u32(codes::wide);
    header.u32(0);  // mdat size, filled in by finish
    header.u32(codes::mdat);
    if (status failed = writer.out_.write(header.data().data(), header.size())) {
        writer.out_.close();
        remove_file(path);
        return *failed;
    }

    movie& m = writer.description_;
    m.time_scale = format.time_scale;
    m.next_track_id = 2;
    track video;
    video.id = 1;
    // 16.16 fixed point: a width of 320 becomes 0x01400000.
    video.width = std::int32_t(format.width) << 16;
    video.height = std::int32_t(format.height) << 16;
    video.has_edits = true;
    video.content = new_media(codes::vide, format.time_scale);
    video.content.samples.descriptions.push_back(video_sample_description(format));
    m.tracks.push_back(std::move(video));
    return writer;
}

linear_movie_writer::~linear_movie_writer() {
    // An empty path means that this writer holds no file, so there is nothing to remove.
    if (!finished_ && !out_.path().empty()) {
        std::string path = out_.path();
        out_.close();
        remove_file(path);
    }
}

// Ends the writer for good: later calls are refused, and because finished_ stays false the
// destructor removes the file.
status linear_movie_writer::fail(error failure) {
    failed_ = true;
    return failure;
}

status linear_movie_writer::append_sample(const void* data, std::size_t size, std::uint32_t duration) {
    if (finished_ || failed_) return error{error::kind::unsupported, "the movie is no longer open", 0, out_.path()};
    // The size table holds 32-bit entries, so a larger sample is refused before any of it is
    // written.
    if (size > 0xffffffffu) return fail(error{error::kind::unsupported, "a sample of 4 GiB or more", 0, out_.path()});
    sample_table& samples = description_.tracks[0].content.samples;
    // Taken before the write, because the chunk offset must be where the sample begins.
    std::uint64_t offset = out_.written();
    if (status failed = out_.write(data, size)) return fail(*failed);
    samples.sizes.push_back(std::uint32_t(size));
    samples.chunk_offsets.push_back(offset);
    samples.sample_count += 1;
    // Equal neighbouring durations share a run: 60, 60, 30 are stored as {2, 60}, {1, 30}.
    if (!samples.times.empty() && samples.times.back().duration == duration) samples.times.back().count += 1;
    else samples.times.push_back({1, duration});
    description_.tracks[0].content.duration += duration;
    return std::nullopt;
}

status linear_movie_writer::finish(std::uint32_t current_time) {
    if (finished_ || failed_) return error{error::kind::unsupported, "the movie is no longer open", 0, out_.path()};
    std::uint64_t data_end = out_.written();
    // Counts from the mdat header at byte 8: after one sample of 1000 bytes, 1016 - 8 = 1008.
    std::uint64_t mdat_size = data_end - mdat_start;
    byte_writer header;
    if (mdat_size <= 0xffffffffu) {
        header.u32(std::uint32_t(mdat_size));
        if (status failed = out_.write_at(mdat_start, header.data().data(), header.size())) return fail(*failed);
    } else {
        // Over the 'wide' atom: a 64-bit mdat header.
        header.u32(1);
        header.u32(codes::mdat);
        // This header begins at byte 0, so its size is data_end and not mdat_size. The 1 in the
        // 32-bit field says that the real size follows the type. The 16 bytes cover both
        // placeholder headers exactly, so no sample moves and the recorded offsets stay right.
        header.u64(data_end);
        if (status failed = out_.write_at(0, header.data().data(), header.size())) return fail(*failed);
    }

    track& video = description_.tracks[0];
    sample_table& samples = video.content.samples;
    // One run covers the file, as each sample is a chunk of its own: from chunk 1 on, one sample
    // per chunk, description 1.
    samples.chunk_runs = {sample_to_chunk_run{1, 1, 1}};
    video.duration = video.content.duration;  // movie and media share the time scale
    // A single edit plays the whole media from its start at normal speed, 0x10000 being 1.0.
    video.edits = {edit{video.duration, 0, 0x10000}};
    video.has_edits = video.duration > 0;
    description_.duration = video.duration;
    description_.current_time = current_time;
    std::vector<std::uint8_t> movie_atom = build_movie_atom(description_);
    if (status failed = out_.write(movie_atom.data(), movie_atom.size())) return fail(*failed);
    // Closing can still fail, so finished_ is set only after it; until then the destructor would
    // remove the file.
    if (status failed = out_.close()) return fail(*failed);
    finished_ = true;
    return std::nullopt;
}

}  // namespace quicktime
