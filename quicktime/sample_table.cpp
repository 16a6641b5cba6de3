/*
 * Checks that the parts of a sample table agree, looks up durations and folds duplicate sample
 * descriptions into one. The consistency check has to pass before for_each_chunk walks a table,
 * since that walk indexes the runs and sizes without checks. Chunk numbers and description indexes
 * count from 1 while the vectors count from 0, hence the steps of one between them.
 */
#include "quicktime/sample_table.h"

#include <map>

#include "quicktime/big_endian.h"

namespace quicktime {

std::optional<std::string> sample_table_inconsistency(const sample_table& table) {
    std::uint64_t chunks = table.chunk_offsets.size();
    if (table.constant_size == 0 && table.sizes.size() != table.sample_count)
        return "sample size table has " + std::to_string(table.sizes.size()) + " entries for " +
               std::to_string(table.sample_count) + " samples";
    std::uint64_t timed = 0;
    for (const time_to_sample_run& run : table.times) timed += run.count;
    if (timed != table.sample_count)
        return "time-to-sample table covers " + std::to_string(timed) + " samples of " +
               std::to_string(table.sample_count);
    if (chunks > 0 && table.chunk_runs.empty()) return "chunk offsets without a sample-to-chunk table";
    std::uint64_t placed = 0;
    for (std::size_t i = 0; i < table.chunk_runs.size(); ++i) {
        const sample_to_chunk_run& run = table.chunk_runs[i];
        // A run lasts until the next run's first chunk, the last one to the end. With 5 chunks and
        // runs starting at 1 and 4, the first covers 4 - 1 = 3 chunks and the second 6 - 4 = 2.
        std::uint64_t next = i + 1 < table.chunk_runs.size() ? table.chunk_runs[i + 1].first_chunk : chunks + 1;
        if (run.first_chunk < 1 || (i == 0 && run.first_chunk != 1) || next <= run.first_chunk || next > chunks + 1)
            return "sample-to-chunk entry " + std::to_string(i + 1) + " names chunk " +
                   std::to_string(run.first_chunk) + " out of order or beyond " + std::to_string(chunks);
        if (run.samples_per_chunk == 0) return "sample-to-chunk entry " + std::to_string(i + 1) + " has no samples";
        if (run.description_index < 1 || run.description_index > table.descriptions.size())
            return "sample-to-chunk entry " + std::to_string(i + 1) + " names sample description " +
                   std::to_string(run.description_index) + " of " + std::to_string(table.descriptions.size());
        std::uint64_t run_chunks = next - run.first_chunk;
        // Dividing keeps the product from overflowing, and the order check above keeps run_chunks
        // from being zero. With 10 samples, 4 of them placed, a run of 3 chunks may hold at most 6
        // / 3 = 2 per chunk.
        if (run.samples_per_chunk > (table.sample_count - placed) / run_chunks)
            return "chunks hold more samples than the " + std::to_string(table.sample_count) + " there are";
        placed += run_chunks * run.samples_per_chunk;
    }
    if (placed != table.sample_count)
        return "chunks hold " + std::to_string(placed) + " samples of " + std::to_string(table.sample_count);
    for (std::size_t i = 0; i < table.descriptions.size(); ++i)
        if (description_reference_index(table.descriptions[i]) == 0)
            return "sample description " + std::to_string(i + 1) + " names no data reference";
    return std::nullopt;
}

std::optional<std::uint32_t> sample_duration_at(const sample_table& table, std::uint64_t media_time) {
    std::uint64_t start = 0;
    for (const time_to_sample_run& run : table.times) {
        std::uint64_t length = std::uint64_t(run.count) * run.duration;
        // A run of zero duration spans no time and matches only its exact start. With runs of 2 x
        // 10, 1 x 0 and 3 x 5, time 20 gives 0, time 21 gives 5 and time 35 gives nothing.
        if (run.count > 0 && (media_time < start + length || (run.duration == 0 && media_time == start)))
            return run.duration;
        start += length;
    }
    return std::nullopt;
}

void merge_identical_descriptions(sample_table& table) {
    if (table.descriptions.size() < 2) return;
    std::map<std::vector<std::uint8_t>, std::uint32_t> kept_index;
    std::vector<std::vector<std::uint8_t>> kept;
    std::vector<std::uint32_t> index_of(table.descriptions.size());
    for (std::size_t i = 0; i < table.descriptions.size(); ++i) {
        // The map copies the description before it is moved below; a repeat returns the first
        // one's index. Descriptions A, B, A give index_of 1, 2, 1.
        auto found = kept_index.emplace(table.descriptions[i], std::uint32_t(kept.size() + 1));
        if (found.second) kept.push_back(std::move(table.descriptions[i]));
        index_of[i] = found.first->second;
    }
    table.descriptions = std::move(kept);
    std::vector<sample_to_chunk_run> runs;
    for (sample_to_chunk_run run : table.chunk_runs) {
        if (run.description_index >= 1 && run.description_index <= index_of.size())
            run.description_index = index_of[run.description_index - 1];
        // A run has no length of its own, so leaving out an equal neighbour extends the run before
        // it.
        if (!runs.empty() && runs.back().samples_per_chunk == run.samples_per_chunk &&
            runs.back().description_index == run.description_index)
            continue;
        runs.push_back(run);
    }
    table.chunk_runs = std::move(runs);
}

// The index is the two bytes at offset 14, so the description must hold at least 16 bytes.
std::uint16_t description_reference_index(const std::vector<std::uint8_t>& description) {
    return std::uint16_t(read_big_endian(description.data() + 14, 2));
}

void set_description_reference_index(std::vector<std::uint8_t>& description, std::uint16_t index) {
    write_big_endian(description.data() + 14, index, 2);
}

}  // namespace quicktime
