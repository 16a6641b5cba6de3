/*
 * Sends the opening, reading and writing of files through a system layer that can be replaced. A
 * call such as file::read_at goes to current_system(), whose default method calls the platform_
 * function of the same file; an overriding layer can step in between. The layer is one pointer for
 * the whole process and is looked up at each call, so a change also affects files already open.
 * Closing does not pass through it.
 */
#include "quicktime/file.h"

#include <utility>
#include <vector>

namespace quicktime {

file::file(file&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)), end_(other.end_) {
    // With -1 the moved-from file counts as closed, so its destructor does not close the handle
    // that now belongs here.
    other.handle_ = -1;
    other.path_.clear();
}

file& file::operator=(file&& other) noexcept {
    // Without this test, moving a file onto itself would close its own handle.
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

// Boundary must not be 0. From offset 70 with count 100 and boundary 64, 70 % 64 is 6, so 58 bytes
// reach 128 and 58 is the answer.
std::uint64_t piece_to_boundary(std::uint64_t offset, std::uint64_t count, std::uint64_t boundary) {
    const std::uint64_t to_boundary = boundary - offset % boundary;
    return count < to_boundary ? count : to_boundary;
}

std::uint64_t next_copy_call(std::uint64_t offset, std::uint64_t count) {
    if (offset % copy_block_size != 0) return piece_to_boundary(offset, count, copy_block_size);
    // Offset 0 turns the helper into the smaller of count and 1 GiB. As 1 GiB is a multiple of the
    // copy block, a call that moves its whole piece leaves the next one on a block start too.
    return piece_to_boundary(0, count, std::uint64_t(1) << 30);
}

result<file> system_layer::open_for_reading(const std::string& path) { return file::platform_open_for_reading(path); }

result<file> system_layer::create(const std::string& path, bool exclusive) {
    return file::platform_create(path, exclusive);
}

status system_layer::read_at(const file& source, std::uint64_t offset, void* buffer, std::size_t count) {
    return source.platform_read_at(offset, buffer, count);
}

status system_layer::write_at(file& target, std::uint64_t offset, const void* buffer, std::size_t count) {
    return target.platform_write_at(offset, buffer, count);
}

status system_layer::append_from(file& target, const file& source, std::uint64_t offset, std::uint64_t count) {
    return target.platform_append_from(source, offset, count);
}

status system_layer::reserve_memory(std::size_t) { return std::nullopt; }

namespace {

system_layer platform_layer;
system_layer* current_layer = &platform_layer;

}  // namespace

system_layer& current_system() { return *current_layer; }

// The platform's layer is answered as nullptr, so the answer can be passed back here to restore
// what was in place. The layer is not owned and must outlive its use.
system_layer* use_system_layer(system_layer* layer) {
    system_layer* previous = current_layer;
    current_layer = layer ? layer : &platform_layer;
    return previous == &platform_layer ? nullptr : previous;
}

result<file> file::open_for_reading(const std::string& path) { return current_system().open_for_reading(path); }

result<file> file::create(const std::string& path, bool exclusive) {
    return current_system().create(path, exclusive);
}

status file::read_at(std::uint64_t offset, void* buffer, std::size_t count) const {
    return current_system().read_at(*this, offset, buffer, count);
}

status file::write_at(std::uint64_t offset, const void* buffer, std::size_t count) {
    return current_system().write_at(*this, offset, buffer, count);
}

// The platform's write moves end_ forward on success, so successive writes follow one another.
status file::write(const void* buffer, std::size_t count) { return write_at(end_, buffer, count); }

status file::append_from(const file& source, std::uint64_t offset, std::uint64_t count) {
    return current_system().append_from(*this, source, offset, count);
}

status copy_in_blocks(file& target, const file& source, std::uint64_t offset, std::uint64_t count) {
    std::vector<unsigned char> block(std::size_t(1) << 20);
    while (count > 0) {
        std::size_t chunk = count > block.size() ? block.size() : std::size_t(count);
        // Both calls pass through the system layer, block by block: 2.5 MiB takes three rounds.
        // When one fails, the blocks already written stay in target.
        if (status failed = source.read_at(offset, block.data(), chunk)) return failed;
        if (status failed = target.write(block.data(), chunk)) return failed;
        offset += chunk;
        count -= chunk;
    }
    return std::nullopt;
}

}  // namespace quicktime
