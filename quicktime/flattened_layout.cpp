#include "quicktime/flattened_layout.h"

#include <algorithm>

#include "quicktime/byte_writer.h"
#include "quicktime/file.h"

namespace quicktime {

namespace {

constexpr std::uint64_t file_type_size = 20;
constexpr std::uint32_t qt_version = 0x20050300;
constexpr std::uint64_t page_size = 4096;
// Past the copy block a copy measured no faster (Linux 6.18, ext4, 1 GB in the page cache).
constexpr std::uint64_t largest_alignment = copy_block_size;
// A run pays at most this share of its bytes for its alignment.
constexpr std::uint64_t alignment_share = 256;
constexpr std::uint64_t smallest_free_atom = 8;

// The bytes from position up to the next place congruent to source_offset modulo alignment.
std::uint64_t gap_to(std::uint64_t position, std::uint64_t source_offset, std::uint64_t alignment) {
    return alignment == 0 ? 0 : (source_offset - position) % alignment;
}

}  // namespace

std::uint64_t copy_alignment(std::uint64_t run_bytes) {
    const std::uint64_t affordable = run_bytes / alignment_share;
    if (affordable < page_size) return 0;
    std::uint64_t alignment = page_size;
    while (alignment * 2 <= largest_alignment && alignment * 2 <= affordable) alignment *= 2;
    return alignment;
}

flattened_layout lay_out_flattened(movie& flat, const std::vector<flatten_source>& sources, bool movie_first) {
    // Each run's alignment follows from its length, known only once the run has ended.
    std::vector<std::uint64_t> run_bytes;
    std::uint64_t first_source_offset = 0;
    for_each_source_chunk(sources, [&](std::size_t, const chunk_span& chunk, std::size_t, bool starts_run) {
        if (starts_run) {
            if (run_bytes.empty()) first_source_offset = chunk.offset;
            run_bytes.push_back(0);
        }
        if (!run_bytes.empty()) run_bytes.back() += chunk.bytes;
        return true;
    });

    // A track whose offsets pass 4 GiB needs 64-bit offsets, which grow the movie atom and
    // move the data after it; data of 4 GiB or more need a 64-bit media data size. Repeat
    // until neither changes; each only ever grows, so the loop ends.
    flattened_layout layout;
    layout.movie_atom = build_movie_atom(flat);
    for (;;) {
        const std::uint64_t movie_size = layout.movie_atom.size();
        const std::uint64_t header_size = layout.wide_media_data ? 16 : 8;
        const std::uint64_t unpadded = file_type_size + (movie_first ? movie_size : 0) + header_size;
        layout.padding = 0;
        if (!run_bytes.empty()) {
            const std::uint64_t alignment = std::max(page_size, copy_alignment(run_bytes.front()));
            layout.padding = gap_to(unpadded, first_source_offset, alignment);
            if (layout.padding != 0 && layout.padding < smallest_free_atom) layout.padding += alignment;
        }
        const std::uint64_t data_start = unpadded + layout.padding;
        std::uint64_t position = data_start;
        std::size_t runs_begun = 0;
        for_each_source_chunk(sources, [&](std::size_t t, const chunk_span& chunk, std::size_t, bool starts_run) {
            if (starts_run) {
                if (runs_begun > 0)
                    position += gap_to(position, chunk.offset, copy_alignment(run_bytes[runs_begun]));
                ++runs_begun;
            }
            flat.tracks[t].content.samples.chunk_offsets[chunk.index] = position;
            position += chunk.bytes;
            return true;
        });
        for (track& t : flat.tracks) {
            sample_table& table = t.content.samples;
            table.wide_offsets = !table.chunk_offsets.empty() && table.chunk_offsets.back() > 0xffffffffu;
        }
        layout.data_bytes = position - data_start;
        const bool wide_media_data = layout.wide_media_data || layout.data_bytes + 8 > 0xffffffffu;
        layout.movie_atom = build_movie_atom(flat);
        if (layout.movie_atom.size() == movie_size && wide_media_data == layout.wide_media_data) return layout;
        layout.wide_media_data = wide_media_data;
    }
}

std::vector<std::uint8_t> flattened_head(const flattened_layout& layout, bool movie_first) {
    byte_writer out;
    out.begin_atom(codes::ftyp);
    out.u32(codes::qt);
    out.u32(qt_version);
    out.u32(codes::qt);
    out.end_atom();
    if (movie_first) out.bytes(layout.movie_atom.data(), layout.movie_atom.size());
    if (layout.padding > 0) {
        out.begin_atom(codes::free);
        out.zeros(std::size_t(layout.padding - smallest_free_atom));
        out.end_atom();
    }
    if (layout.wide_media_data) {
        out.u32(1);
        out.u32(codes::mdat);
        out.u64(layout.data_bytes + 16);
    } else {
        out.u32(std::uint32_t(layout.data_bytes + 8));
        out.u32(codes::mdat);
    }
    return out.take();
}

}  // namespace quicktime
