#pragma once
// Files with 64-bit offsets, and the few file-system operations the library needs. The
// platform's part lives in file_posix.cpp and file_windows.cpp; every open, read and write
// passes through the system layer below, which tests may replace.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "quicktime/base_names.h"

namespace quicktime {

// Copies from one file to another go fastest when both offsets lie at the same place within a
// block of this size and every system call starts on one of the source's blocks: Linux moves
// the bytes of one copy_file_range through a pipe of 16 pages, 64 KiB at a time from where the
// call starts, and writes each batch into the page cache's large folios.
constexpr std::uint64_t copy_block_size = std::uint64_t(64) << 10;

// Of count bytes from offset, those up to the next multiple of boundary, or all when they end
// before it.
std::uint64_t piece_to_boundary(std::uint64_t offset, std::uint64_t count, std::uint64_t boundary);
// The bytes the next system call of a copy of count bytes from offset moves: up to the
// source's next copy block, or from one up to 1 GiB.
std::uint64_t next_copy_call(std::uint64_t offset, std::uint64_t count);

// An open file; closed when it goes out of scope. Reads take an offset; writes append.
class file {
public:
    file() = default;
    file(file&& other) noexcept;
    file& operator=(file&& other) noexcept;
    file(const file&) = delete;
    file& operator=(const file&) = delete;
    ~file();

    // Opens a regular file without blocking; a FIFO, socket, device or folder is refused,
    // named for what it is. A path the run holds (quicktime/held_files.h) gives the file held.
    static result<file> open_for_reading(const std::string& path);
    // Creates path; fails when it exists and exclusive is set (so never through a link),
    // otherwise truncates it, on POSIX never through a link (Windows follows one here). An existing file that is not a regular file is refused.
    static result<file> create(const std::string& path, bool exclusive);

    bool is_open() const;
    const std::string& path() const { return path_; }
    result<std::uint64_t> size() const;
    // Reads exactly count bytes at offset, or fails with end_of_file.
    status read_at(std::uint64_t offset, void* buffer, std::size_t count) const;
    status write(const void* buffer, std::size_t count);
    status write_at(std::uint64_t offset, const void* buffer, std::size_t count);
    // Appends count bytes of source from offset, without passing them through the caller; the
    // first system call ends on the source's next copy block, every later one starts on one.
    status append_from(const file& source, std::uint64_t offset, std::uint64_t count);
    std::uint64_t written() const { return end_; }
    // Flushes and closes; a failure here means the data may not be on disk.
    status close();

private:
    friend class system_layer;
    friend class held_file;
    // An open system handle and the path it was opened by.
    file(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    // The platform's own calls, which the system layer makes.
    static result<file> platform_open_for_reading(const std::string& path);
    static result<file> platform_create(const std::string& path, bool exclusive);
    status platform_read_at(std::uint64_t offset, void* buffer, std::size_t count) const;
    status platform_write_at(std::uint64_t offset, const void* buffer, std::size_t count);
    status platform_append_from(const file& source, std::uint64_t offset, std::uint64_t count);
    // Closes an open handle, ignoring the outcome: for files given up unflushed.
    static void close_handle(std::intptr_t handle) noexcept;

    std::intptr_t handle_ = -1;
    std::string path_;
    std::uint64_t end_ = 0;  // where the next write goes
};

// What the library asks of the system: opening, reading and writing files, and memory it keeps
// for its callers (the blocks NewPtr hands out, a movie's user data items). The platform's own
// layer serves every call; a test puts a layer of its own in place, with use_system_layer, to
// make chosen calls fail as a full disk, a missing file or a short memory would.
class system_layer {
public:
    virtual ~system_layer() = default;
    virtual result<file> open_for_reading(const std::string& path);
    virtual result<file> create(const std::string& path, bool exclusive);
    virtual status read_at(const file& source, std::uint64_t offset, void* buffer, std::size_t count);
    virtual status write_at(file& target, std::uint64_t offset, const void* buffer, std::size_t count);
    virtual status append_from(file& target, const file& source, std::uint64_t offset, std::uint64_t count);
    // Whether count bytes more may be kept; the platform's layer always grants them.
    virtual status reserve_memory(std::size_t count);
};

// The layer every file uses now.
system_layer& current_system();
// Puts layer in place (nullptr: the platform's own) and answers the one it replaces.
system_layer* use_system_layer(system_layer* layer);

// Appends count bytes of source from offset to target through a buffer of its own, in large
// blocks: the portable way append_from takes where the system offers nothing better.
status copy_in_blocks(file& target, const file& source, std::uint64_t offset, std::uint64_t count);

bool file_exists(const std::string& path);
status remove_file(const std::string& path);
// Moves from over to, replacing a file at to in one step.
status replace_file(const std::string& from, const std::string& to);
// The absolute path of an existing file with every link and "..", "." resolved; a path the run
// holds is its own.
result<std::string> real_path(const std::string& path);
// For an existing file that is not a regular file, what it is ("is a FIFO (named pipe)");
// empty for a regular file or none.
std::string not_regular_file(const std::string& path);

}  // namespace quicktime
