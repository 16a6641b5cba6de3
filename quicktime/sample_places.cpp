/*
 * Turns a track's chunk layout into one offset and size per sample. The tables are checked first,
 * then each chunk visited must lie in this file and within its size before its samples are listed;
 * the first failure replaces the whole list.
 */
#include "quicktime/sample_places.h"

#include <string>

#include "quicktime/sample_table.h"

namespace quicktime {

result<std::vector<sample_place>> sample_places(const track& track, std::uint64_t file_size) {
    const media& m = track.content;
    // Must come first: the code below indexes descriptions and sizes without further checks.
    if (auto inconsistency = sample_table_inconsistency(m.samples))
        return invalid_data(0, "track " + std::to_string(track.id) + ": " + *inconsistency);
    std::vector<sample_place> places;
    places.reserve(m.samples.sample_count);
    std::optional<error> failure;
    for_each_chunk(m.samples, [&](const chunk_span& chunk) {
        const std::uint16_t reference =
                description_reference_index(m.samples.descriptions[chunk.description_index - 1]);
        // References count from 1, so 0 names none. Flag bit 1 marks data held in the movie's own
        // file.
        if (reference == 0 || reference > m.references.size() || !(m.references[reference - 1].flags & 1)) {
            failure = unsupported(chunk.offset, "track " + std::to_string(track.id) +
                                                                   ": its samples are in another file");
            return false;
        }
        // Subtracting avoids overflow in offset + bytes: with a file of 100 and an offset of 90,
        // at most 10 bytes fit.
        if (chunk.offset > file_size || chunk.bytes > file_size - chunk.offset) {
            failure = invalid_data(chunk.offset, "track " + std::to_string(track.id) + ": chunk " +
                                                         std::to_string(chunk.index + 1) +
                                                         " lies past the end of the file: the movie is truncated");
            return false;
        }
        // Samples lie back to back in a chunk, so each starts where the last ended.
        std::uint64_t offset = chunk.offset;
        for (std::uint32_t i = 0; i < chunk.sample_count; ++i) {
            const std::uint32_t size = m.samples.constant_size ? m.samples.constant_size
                                                               : m.samples.sizes[chunk.first_sample + i];
            places.push_back({offset, size});
            offset += size;
        }
        return true;
    });
    if (failure) return *failure;
    return places;
}

}  // namespace quicktime
