#pragma once
// Files the run has opened and checked, held open under the paths it names them by (a movie's
// data references among them): every later open of such a path takes the held file, and the
// path resolves to itself, so that a file swapped for another, or for a link, after it was
// checked is never read in its place.
#include <cstdint>
#include <optional>
#include <string>

#include "quicktime/file.h"

namespace quicktime {

// Holds an open file under a path until the object goes; a path held twice keeps the first file.
class held_file {
public:
    held_file(const std::string& path, file opened);
    held_file(held_file&& other) noexcept;
    held_file& operator=(held_file&&) = delete;
    held_file(const held_file&) = delete;
    ~held_file();

private:
    std::string path_;
    file opened_;
    bool holds_ = false;
};

// The system handle held under exactly this path, if any.
std::optional<std::intptr_t> held_handle(const std::string& path);

}  // namespace quicktime
