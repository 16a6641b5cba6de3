#include "quicktime/flatten.h"

#include <map>
#include <memory>

#include "quicktime/byte_writer.h"
#include "quicktime/data_reference.h"
#include "quicktime/file.h"
#include "quicktime/partial_file.h"
#include "quicktime/sample_table.h"

namespace quicktime {

namespace {

constexpr std::uint64_t file_type_size = 20;
constexpr std::uint32_t qt_version = 0x20050300;
constexpr std::uint64_t page_size = 4096;

struct source_file {
    file opened;
    std::uint64_t size = 0;
};

// The files a movie's samples come from, each opened once.
class source_files {
public:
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
    std::vector<std::unique_ptr<source_file>> files_;
    std::map<std::string, std::size_t> index_;
};

// For one output track: the source file of each sample description.
struct track_sources {
    const track* original = nullptr;
    std::vector<std::size_t> description_file;
};

std::vector<std::uint8_t> file_type_atom() {
    byte_writer out;
    out.begin_atom(codes::ftyp);
    out.u32(codes::qt);
    out.u32(qt_version);
    out.u32(codes::qt);
    out.end_atom();
    return out.take();
}

std::uint64_t media_data_header_size(std::uint64_t data_bytes) { return data_bytes + 8 <= 0xffffffffu ? 8 : 16; }

std::vector<std::uint8_t> media_data_header(std::uint64_t data_bytes) {
    byte_writer out;
    if (media_data_header_size(data_bytes) == 8) {
        out.u32(std::uint32_t(data_bytes + 8));
        out.u32(codes::mdat);
    } else {
        out.u32(1);
        out.u32(codes::mdat);
        out.u64(data_bytes + 16);
    }
    return out.take();
}

error located(error failure, const std::string& path) {
    if (failure.path.empty()) failure.path = path;
    return failure;
}

}  // namespace

flattened_layout lay_out_flattened(movie& flat, const std::vector<const sample_table*>& originals,
                                   bool movie_first) {
    std::uint64_t data_bytes = 0;
    std::optional<std::uint64_t> first_source_offset;
    for (const sample_table* table : originals)
        for_each_chunk(*table, [&](const chunk_span& chunk) {
            if (!first_source_offset && chunk.bytes > 0) first_source_offset = chunk.offset;
            data_bytes += chunk.bytes;
            return true;
        });
    std::uint64_t header_size = media_data_header_size(data_bytes);
    // A track whose offsets pass 4 GiB needs 64-bit offsets, which grow the movie atom and
    // move the data after it: repeat until the movie atom keeps its size.
    flattened_layout layout;
    layout.movie_atom = build_movie_atom(flat);
    for (;;) {
        std::uint64_t movie_size = layout.movie_atom.size();
        std::uint64_t unpadded = file_type_size + header_size + (movie_first ? movie_size : 0);
        layout.padding = 0;
        if (first_source_offset) {
            layout.padding = (*first_source_offset - unpadded) % page_size;
            if (layout.padding != 0 && layout.padding < 8) layout.padding += page_size;
        }
        std::uint64_t position = unpadded + layout.padding;
        for (std::size_t t = 0; t < flat.tracks.size(); ++t) {
            sample_table& table = flat.tracks[t].content.samples;
            for_each_chunk(*originals[t], [&](const chunk_span& chunk) {
                table.chunk_offsets[chunk.index] = position;
                position += chunk.bytes;
                return true;
            });
            table.wide_offsets = !table.chunk_offsets.empty() && table.chunk_offsets.back() > 0xffffffffu;
        }
        layout.movie_atom = build_movie_atom(flat);
        if (layout.movie_atom.size() == movie_size) return layout;
    }
}

result<movie> flatten_movie(const movie& source, const std::string& output_path, const flatten_options& options) {
    source_files files;
    movie flat = source;
    flat.tracks.clear();
    std::vector<track_sources> sources;
    std::uint64_t data_bytes = 0;

    // Check every chunk against its file before anything is written.
    for (const track& original : source.tracks) {
        if (options.enabled_tracks_only && !(original.flags & track_enabled)) continue;
        track_sources origin;
        origin.original = &original;
        const media& m = original.content;
        for (const auto& description : m.samples.descriptions) {
            auto path = data_reference_path(m, description_reference_index(description), options.scope);
            if (!path) return path.failure();
            auto opened = files.open(*path);
            if (!opened) return opened.failure();
            origin.description_file.push_back(*opened);
        }
        std::optional<error> out_of_file;
        for_each_chunk(m.samples, [&](const chunk_span& chunk) {
            source_file& from = files[origin.description_file[chunk.description_index - 1]];
            if (chunk.offset > from.size || chunk.bytes > from.size - chunk.offset) {
                out_of_file = error{error::kind::invalid_data,
                                    "track " + std::to_string(original.id) + ": chunk " +
                                        std::to_string(chunk.index + 1) + " lies beyond the end of the file",
                                    chunk.offset, from.opened.path()};
                return false;
            }
            data_bytes += chunk.bytes;
            return true;
        });
        if (out_of_file) return *out_of_file;

        track copy = original;
        copy.content.references = {data_reference{}};
        for (auto& description : copy.content.samples.descriptions) set_description_reference_index(description, 1);
        // Descriptions that differed only in the file they named now say the same.
        merge_identical_descriptions(copy.content.samples);
        copy.content.samples.wide_offsets = false;
        flat.tracks.push_back(std::move(copy));
        sources.push_back(std::move(origin));
    }

    std::vector<const sample_table*> originals;
    for (const track_sources& origin : sources) originals.push_back(&origin.original->content.samples);
    flattened_layout layout = lay_out_flattened(flat, originals, options.movie_first);

    auto created = partial_file::create(output_path);
    if (!created) return located(created.failure(), output_path);
    partial_file partial = std::move(*created);
    file& out = partial.out();
    auto at_output = [&](error failure) { return located(std::move(failure), output_path); };

    std::vector<std::uint8_t> head = file_type_atom();
    if (options.movie_first) head.insert(head.end(), layout.movie_atom.begin(), layout.movie_atom.end());
    if (layout.padding > 0) {
        byte_writer padding;
        padding.begin_atom(codes::free);
        padding.zeros(std::size_t(layout.padding) - 8);
        padding.end_atom();
        head.insert(head.end(), padding.data().begin(), padding.data().end());
    }
    std::vector<std::uint8_t> data_header = media_data_header(data_bytes);
    head.insert(head.end(), data_header.begin(), data_header.end());
    if (status failed = out.write(head.data(), head.size())) return at_output(*failed);

    // Chunks that follow each other in one source file are copied as one range.
    std::optional<error> copy_failure;
    std::size_t range_file = 0;
    std::uint64_t range_start = 0, range_bytes = 0;
    auto copy_range = [&]() -> bool {
        if (range_bytes == 0) return true;
        if (status failed = out.append_from(files[range_file].opened, range_start, range_bytes)) {
            copy_failure = *failed;
            return false;
        }
        range_bytes = 0;
        return true;
    };
    constexpr std::uint64_t largest_range = std::uint64_t(64) << 20;
    for (const track_sources& origin : sources) {
        for_each_chunk(origin.original->content.samples, [&](const chunk_span& chunk) {
            std::size_t from = origin.description_file[chunk.description_index - 1];
            bool continues = range_bytes > 0 && from == range_file && chunk.offset == range_start + range_bytes &&
                             range_bytes < largest_range;
            if (!continues) {
                if (!copy_range()) return false;
                range_file = from;
                range_start = chunk.offset;
            }
            range_bytes += chunk.bytes;
            return true;
        });
        if (copy_failure) break;
    }
    if (!copy_failure) copy_range();
    if (copy_failure) return at_output(*copy_failure);

    if (!options.movie_first)
        if (status failed = out.write(layout.movie_atom.data(), layout.movie_atom.size())) return at_output(*failed);
    if (status failed = partial.commit()) return at_output(*failed);
    for (track& t : flat.tracks) t.content.home_path = output_path;
    return flat;
}

}  // namespace quicktime
