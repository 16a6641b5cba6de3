/*
 * Rebuilds a track's samples by walking its chunks: a chunk's sample description leads to the file
 * that holds its data, and its samples are read from there back to back, starting at the chunk's
 * offset.
 */
#pragma once
// Test helpers over movie files: every sample of a track, read through the library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quicktime/data_reference.h"
#include "quicktime/file.h"
#include "quicktime/movie_file_reader.h"
#include "quicktime/sample_table.h"

namespace quicktime_testing {

// The samples of the movie's track, one byte vector each, in decoding order.
inline std::vector<std::vector<std::uint8_t>> track_samples(const std::string& path, std::size_t track_index) {
    std::vector<std::vector<std::uint8_t>> samples;
    auto m = quicktime::read_movie_file(path);
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : base::describe(m.failure()));
    // A track index past the end gives an empty list without recording a failure, so a caller
    // should check the count itself.
    if (!m.ok() || track_index >= m->tracks.size()) return samples;
    const quicktime::media& media = m->tracks[track_index].content;
    quicktime::for_each_chunk(media.samples, [&](const quicktime::chunk_span& chunk) {
        // Description indices count from 1, so index 1 picks descriptions[0]. The lookup is made
        // per chunk because chunks of one track may use different descriptions.
        auto source = quicktime::data_reference_path(
            media, quicktime::description_reference_index(media.samples.descriptions[chunk.description_index - 1]),
            quicktime::reference_scope::anywhere);
        EXPECT_TRUE(source.ok());
        auto opened = quicktime::file::open_for_reading(*source);
        EXPECT_TRUE(opened.ok());
        std::uint64_t offset = chunk.offset;
        for (std::uint32_t i = 0; i < chunk.sample_count; ++i) {
            // A nonzero constant size holds for every sample and the size table is not consulted;
            // zero means one entry per sample, indexed across the whole track.
            std::uint32_t size = media.samples.constant_size ? media.samples.constant_size
                                                             : media.samples.sizes[chunk.first_sample + i];
            std::vector<std::uint8_t> bytes(size);
            EXPECT_FALSE(opened->read_at(offset, bytes.data(), size));
            samples.push_back(std::move(bytes));
            // Samples have no offsets of their own: with a chunk at 1000 and sizes 10 and 20, the
            // reads start at 1000 and 1010.
            offset += size;
        }
        return true;
    });
    return samples;
}

}  // namespace quicktime_testing
