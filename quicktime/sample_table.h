#pragma once
// Walking a sample table: its chunks with their byte ranges, and the samples' times. Every
// walk is linear in the table's entries and allocates nothing.
#include <cstdint>
#include <optional>
#include <string>

#include "quicktime/movie.h"

namespace quicktime {

struct chunk_span {
    std::uint32_t index = 0;  // 0-based
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;  // the chunk's samples, back to back
    std::uint32_t first_sample = 0;  // 0-based
    std::uint32_t sample_count = 0;
    std::uint32_t description_index = 1;  // 1-based
};

// Why the tables do not agree with each other, or nothing when they do.
std::optional<std::string> sample_table_inconsistency(const sample_table& table);

// Calls visit(chunk_span) for each chunk in order, stopping at the first visit that returns
// false. The table must be consistent.
template <typename Visit>
void for_each_chunk(const sample_table& table, Visit&& visit) {
    std::uint32_t sample = 0;
    std::size_t run = 0;
    for (std::uint32_t chunk = 0; chunk < table.chunk_offsets.size(); ++chunk) {
        while (run + 1 < table.chunk_runs.size() && table.chunk_runs[run + 1].first_chunk <= chunk + 1) ++run;
        chunk_span span;
        span.index = chunk;
        span.offset = table.chunk_offsets[chunk];
        span.first_sample = sample;
        span.sample_count = table.chunk_runs[run].samples_per_chunk;
        span.description_index = table.chunk_runs[run].description_index;
        if (table.constant_size != 0) {
            span.bytes = std::uint64_t(table.constant_size) * span.sample_count;
        } else {
            for (std::uint32_t i = 0; i < span.sample_count; ++i) span.bytes += table.sizes[sample + i];
        }
        sample += span.sample_count;
        if (!visit(static_cast<const chunk_span&>(span))) return;
    }
}

// Calls visit(start) with each sample's start, in media time units, in order.
template <typename Visit>
void for_each_sample_start(const sample_table& table, Visit&& visit) {
    std::uint64_t time = 0;
    for (const time_to_sample_run& run : table.times)
        for (std::uint32_t i = 0; i < run.count; ++i, time += run.duration) visit(time);
}

// The duration of the sample that plays at media_time; nothing past the last sample.
std::optional<std::uint32_t> sample_duration_at(const sample_table& table, std::uint64_t media_time);

// Makes sample descriptions that are byte for byte the same one description, which the chunks
// that named any of them name; neighbouring sample-to-chunk entries that become equal merge.
void merge_identical_descriptions(sample_table& table);

// The data reference index (1-based) a sample description names.
std::uint16_t description_reference_index(const std::vector<std::uint8_t>& description);
void set_description_reference_index(std::vector<std::uint8_t>& description, std::uint16_t index);

}  // namespace quicktime
