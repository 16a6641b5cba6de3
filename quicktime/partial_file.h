#pragma once
// An output written whole or not at all: a new file beside the destination under a name no one
// can guess, created exclusively and never through a link, renamed over the destination once
// complete and removed if it never is.
#include <string>

#include "quicktime/base_names.h"
#include "quicktime/file.h"

namespace quicktime {

class partial_file {
public:
    // The file is destination + ".partial-" and an unpredictable suffix, in destination's
    // folder so that the rename stays on one file system.
    static result<partial_file> create(const std::string& destination);

    partial_file(partial_file&& other) noexcept;
    partial_file& operator=(partial_file&&) = delete;
    partial_file(const partial_file&) = delete;
    ~partial_file();

    file& out() { return out_; }
    const std::string& path() const { return path_; }
    // Closes the file and renames it over the destination; on failure the file is removed.
    status commit();

private:
    partial_file(file out, std::string destination);

    file out_;
    std::string path_;
    std::string destination_;
    bool done_ = false;
};

}  // namespace quicktime
