#pragma once
// Where each sample of a track lies in the file that holds the movie.
#include <cstdint>
#include <vector>

#include "quicktime/base_names.h"
#include "quicktime/movie.h"

namespace quicktime {

struct sample_place {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};

// Each sample's place, checked against the file's size; samples in another file are refused.
result<std::vector<sample_place>> sample_places(const track& track, std::uint64_t file_size);

}  // namespace quicktime
