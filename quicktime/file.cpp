#include "quicktime/file.h"

#include <utility>
#include <vector>

namespace quicktime {

file::file(file&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)), end_(other.end_) {
    other.handle_ = -1;
    other.path_.clear();
}

file& file::operator=(file&& other) noexcept {
    if (this != &other) {
        if (is_open()) close_handle(handle_);
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        end_ = other.end_;
        other.handle_ = -1;
        other.path_.clear();
    }
    return *this;
}

file::~file() {
    if (is_open()) close_handle(handle_);
}

std::string folder_part(const std::string& path) {
    std::size_t name = path.size();
    while (name > 0 && !is_path_separator(path[name - 1])) --name;
    return path.substr(0, name);
}

status copy_in_blocks(file& target, const file& source, std::uint64_t offset, std::uint64_t count) {
    std::vector<unsigned char> block(std::size_t(1) << 20);
    while (count > 0) {
        std::size_t chunk = count > block.size() ? block.size() : std::size_t(count);
        if (status failed = source.read_at(offset, block.data(), chunk)) return failed;
        if (status failed = target.write(block.data(), chunk)) return failed;
        offset += chunk;
        count -= chunk;
    }
    return std::nullopt;
}

}  // namespace quicktime
