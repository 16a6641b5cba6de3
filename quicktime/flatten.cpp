/*
 * Gathers the samples of a movie, which may lie in several files, into one new file. The first
 * pass resolves each kept track's files, checks its chunks against their sizes and builds two
 * lists in step, so that index t names the same track in flat.tracks and in sources. The layout
 * then sets flat's chunk offsets, and a last walk over sources copies the bytes to those places.
 * The order matters: the movie atom holds the offsets, so the layout must be final before the head
 * is written.
 */
#include "quicktime/flatten.h"

#include <map>
#include <memory>

#include "quicktime/data_reference.h"
#include "quicktime/file.h"
#include "quicktime/flattened_layout.h"
#include "quicktime/partial_file.h"
#include "quicktime/sample_table.h"

namespace quicktime {

namespace {

struct source_file {
    file opened;
    // Read once at opening; the chunk check relies on it instead of asking the file again.
    std::uint64_t size = 0;
};

// The files a movie's samples come from, each opened once.
class source_files {
public:
    // Returns the file's index, the same one for a path seen before. Paths are matched as text. An
    // entry is added only once both opening and sizing have worked, so a failure leaves none half
    // filled.
    result<std::size_t> open(const std::string& path) {
        auto known = index_.find(path);
        if (known != index_.end()) return known->second;
        auto opened = file::open_for_reading(path);
        if (!opened) return opened.failure();
        auto size = opened->size();
        if (!size) return size.failure();
        files_.push_back(std::make_unique<source_file>());
        files_.back()->opened = std::move(*opened);
        files_.back()->size = *size;
        index_[path] = files_.size() - 1;
        return files_.size() - 1;
    }
    source_file& operator[](std::size_t index) { return *files_[index]; }

private:
    // Held by pointer so that a reference from operator[] stays valid when the vector grows.
    std::vector<std::unique_ptr<source_file>> files_;
    std::map<std::string, std::size_t> index_;
};

// A failure that already names a file, such as a source being read, keeps that name.
error located(error failure, const std::string& path) {
    if (failure.path.empty()) failure.path = path;
    return failure;
}

}  // namespace

result<movie> flatten_movie(const movie& source, const std::string& output_path, const flatten_options& options) {
    source_files files;
    movie flat = source;
    flat.tracks.clear();
    std::vector<flatten_source> sources;

    // Check every chunk against its file before anything is written.
    for (const track& original : source.tracks) {
        if (options.enabled_tracks_only && !(original.flags & track_enabled)) continue;
        flatten_source origin;
        // Points into source, not into the copy below, because the layout overwrites the copy's
        // offsets while the source's are still needed for reading.
        origin.samples = &original.content.samples;
        const media& m = original.content;
        for (const auto& description : m.samples.descriptions) {
            auto path = data_reference_path(m, description_reference_index(description), options.scope);
            if (!path) return path.failure();
            auto opened = files.open(*path);
            if (!opened) return opened.failure();
            // One entry per description, repeats included, so a chunk's 1-based description_index
            // less one finds its file.
            origin.description_file.push_back(*opened);
        }
        std::optional<error> out_of_file;
        for_each_chunk(m.samples, [&](const chunk_span& chunk) {
            source_file& from = files[origin.description_file[chunk.description_index - 1]];
            // Subtracting avoids the overflow that offset + bytes could have. With a size of 40,
            // an offset of 28 passes the first test, and more than 12 bytes fail the second.
            if (chunk.offset > from.size || chunk.bytes > from.size - chunk.offset) {
                out_of_file = error{error::kind::invalid_data,
                                    "track " + std::to_string(original.id) + ": chunk " +
                                        std::to_string(chunk.index + 1) + " lies beyond the end of the file",
                                    chunk.offset, from.opened.path()};
                return false;
            }
            return true;
        });
        if (out_of_file) return *out_of_file;

        track copy = original;
        copy.content.references = {data_reference{}};
        for (auto& description : copy.content.samples.descriptions) set_description_reference_index(description, 1);
        // Descriptions that differed only in the file they named now say the same.
        merge_identical_descriptions(copy.content.samples);
        // Starts from 32-bit offsets; the layout's loop widens them where needed and counts on
        // sizes that only grow.
        copy.content.samples.wide_offsets = false;
        flat.tracks.push_back(std::move(copy));
        sources.push_back(std::move(origin));
    }

    const flattened_layout layout = lay_out_flattened(flat, sources, options.movie_first);

    auto created = partial_file::create(output_path);
    if (!created) return located(created.failure(), output_path);
    partial_file partial = std::move(*created);
    file& out = partial.out();
    auto at_output = [&](error failure) { return located(std::move(failure), output_path); };

    const std::vector<std::uint8_t> head = flattened_head(layout, options.movie_first);
    // A status converts to true when it holds an error.
    if (status failed = out.write(head.data(), head.size())) return at_output(*failed);

    // Each run is copied after the unused bytes that put it in its place, in pieces that end on
    // the source's 64 MiB boundaries (a signal to stop is seen between them), which lie on its
    // copy blocks.
    std::optional<error> copy_failure;
    // The run being gathered: chunks only lengthen it, and it is copied when the next run starts
    // or the walk ends.
    std::size_t range_file = 0;
    std::uint64_t range_start = 0, range_bytes = 0;
    constexpr std::uint64_t largest_piece = std::uint64_t(64) << 20;
    static_assert(largest_piece % copy_block_size == 0, "pieces end on copy blocks");
    auto copy_range = [&]() -> bool {
        while (range_bytes > 0) {
            const std::uint64_t piece = piece_to_boundary(range_start, range_bytes, largest_piece);
            if (status failed = out.append_from(files[range_file].opened, range_start, piece)) {
                copy_failure = *failed;
                return false;
            }
            range_start += piece;
            range_bytes -= piece;
        }
        return true;
    };
    for_each_source_chunk(sources, [&](std::size_t t, const chunk_span& chunk, std::size_t from, bool starts_run) {
        if (starts_run) {
            // The previous run has to be written before out.written() can tell how far this one is
            // from its place. Before the first run there is nothing to copy.
            if (!copy_range()) return false;
            range_file = from;
            range_start = chunk.offset;
            const std::uint64_t place = flat.tracks[t].content.samples.chunk_offsets[chunk.index];
            if (place > out.written()) {
                const std::vector<std::uint8_t> unused(std::size_t(place - out.written()), 0);
                if (status failed = out.write(unused.data(), unused.size())) {
                    copy_failure = *failed;
                    return false;
                }
            }
        }
        range_bytes += chunk.bytes;
        return true;
    });
    // No later run triggers the copy of the last one.
    if (!copy_failure) copy_range();
    if (copy_failure) return at_output(*copy_failure);

    if (!options.movie_first)
        if (status failed = out.write(layout.movie_atom.data(), layout.movie_atom.size())) return at_output(*failed);
    if (status failed = partial.commit()) return at_output(*failed);
    for (track& t : flat.tracks) t.content.home_path = output_path;
    return flat;
}

}  // namespace quicktime
