#pragma once
// Where a flattened movie puts the samples it copies from other files. A run of chunks that
// follow each other in one source file is copied as one range, and it starts at the same place
// within a block of the output as it has in its source: the system then copies whole pages
// (whole large folios of the page cache, when the block is 64 KiB) instead of splitting each
// one across two, and a file system that shares extents can share them.
#include <cstdint>
#include <vector>

#include "quicktime/movie.h"
#include "quicktime/sample_table.h"

namespace quicktime {

// One output track's samples as they lie in their sources: its table there and, for each of
// its sample descriptions, the source file (an index shared by every track).
struct flatten_source {
    const sample_table* samples = nullptr;
    std::vector<std::size_t> description_file;
};

// The block a run of run_bytes keeps its place within: a power of two from a page (4 KiB) up
// to 64 KiB, the largest whose padding costs at most 1/256 of the run; 0 when even a page
// would cost more, and the run then follows the one before it directly.
std::uint64_t copy_alignment(std::uint64_t run_bytes);

// Calls visit(track, chunk, file, starts_run) for each chunk in the order the flattened file
// holds them, tracks one after another; starts_run tells a chunk that does not follow the one
// before it in the same source file. Chunks of no bytes never start a run. Stops at the first
// visit that returns false.
template <typename Visit>
void for_each_source_chunk(const std::vector<flatten_source>& sources, Visit&& visit) {
    bool stopped = false, in_run = false;
    std::size_t run_file = 0;
    std::uint64_t run_end = 0;
    for (std::size_t t = 0; t < sources.size() && !stopped; ++t) {
        for_each_chunk(*sources[t].samples, [&](const chunk_span& chunk) {
            const std::size_t file = sources[t].description_file[chunk.description_index - 1];
            const bool starts_run = chunk.bytes > 0 && (!in_run || file != run_file || chunk.offset != run_end);
            if (chunk.bytes > 0) {
                in_run = true;
                run_file = file;
                run_end = chunk.offset + chunk.bytes;
            }
            stopped = !visit(t, chunk, file, starts_run);
            return !stopped;
        });
    }
}

struct flattened_layout {
    std::vector<std::uint8_t> movie_atom;
    std::uint64_t padding = 0;        // bytes of a 'free' atom before the media data; 0 for none
    bool wide_media_data = false;     // the media data atom has a 64-bit size
    std::uint64_t data_bytes = 0;     // the media data atom's contents: the samples and the unused bytes between runs
};

// Sets the chunk offsets of flat, whose tracks hold the chunks of sources, for a file of ftyp,
// then moov, free padding and mdat (or ftyp, padding, mdat and moov). The padding puts the
// first run where its source has it within a page at least, or within its copy_alignment
// block when that is larger; every later run with an alignment of its own starts after up to
// that many unused bytes inside the media data, placed within its block as in its source.
flattened_layout lay_out_flattened(movie& flat, const std::vector<flatten_source>& sources, bool movie_first);

// What the file holds before the first sample: ftyp, the movie atom when it goes first, the
// padding's free atom and the media data atom's header.
std::vector<std::uint8_t> flattened_head(const flattened_layout& layout, bool movie_first);

}  // namespace quicktime
