// Files on POSIX systems: pread/pwrite with 64-bit offsets, rename for replacing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "quicktime/file.h"
#include "quicktime/held_files.h"

#if defined(__linux__)
#include <sys/sendfile.h>
#endif

namespace quicktime {

namespace {

// Call this straight after the failing call: errno is read first because building the strings may
// change it.
error system_error(const std::string& path, const char* doing) {
    int code = errno;
    error failure;
    // A used-up quota and a file beyond the largest size allowed count as no_space, just like a
    // full disk.
    failure.what = code == ENOENT ? error::kind::not_found
                   : code == ENOSPC || code == EDQUOT || code == EFBIG ? error::kind::no_space
                                                                       : error::kind::io;
    failure.reason = std::string(doing) + ": " + std::strerror(code);
    failure.path = path;
    return failure;
}

int descriptor(std::intptr_t handle) { return int(handle); }

// What a file system object that is not a regular file is, in words; empty for a regular file.
const char* not_regular(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "is a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "is a character device";
    if (S_ISBLK(mode)) return "is a block device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

// Refuses an open descriptor that is not a regular file, closing it.
status check_regular(int fd, const std::string& path) {
    struct stat info;
    // Asks about the open descriptor, not the path, so the object checked is the one that will be
    // read or written even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        // Built before the close, which may overwrite errno.
        error failure = system_error(path, "cannot stat");
        ::close(fd);
        return failure;
    }
    if (S_ISREG(info.st_mode)) return std::nullopt;
    ::close(fd);
    return error{error::kind::io, std::string(not_regular(info.st_mode)) + ", not a regular file", 0, path};
}

}  // namespace

void file::close_handle(std::intptr_t handle) noexcept { ::close(descriptor(handle)); }

result<file> file::platform_open_for_reading(const std::string& path) {
    // The file checked, never what the path names now.
    if (const auto held = held_handle(path)) {
        const int fd = ::fcntl(descriptor(*held), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return system_error(path, "cannot open");
        return file(fd, path);
    }
    // Without blocking: opening a FIFO for reading would wait for a writer forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return system_error(path, "cannot open");
    if (status refused = check_regular(fd, path)) return *refused;
    return file(fd, path);
}

result<file> file::platform_create(const std::string& path, bool exclusive) {
    // Never through a link, and never waiting for a FIFO's reader; truncation touches regular
    // files only, and anything else is refused.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (exclusive ? O_EXCL : O_TRUNC);
    // The process's umask narrows 0666. An exclusive create needs no truncation, because the file
    // it opens is always new.
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return system_error(path, "cannot create");
    if (status refused = check_regular(fd, path)) return *refused;
    return file(fd, path);
}

bool file::is_open() const { return handle_ >= 0; }

// Asks the system each time, so the answer is the file's real length and not the write position in
// end_.
result<std::uint64_t> file::size() const {
    struct stat info;
    if (::fstat(descriptor(handle_), &info) != 0) return system_error(path_, "cannot stat");
    return std::uint64_t(info.st_size);
}

status file::platform_read_at(std::uint64_t offset, void* buffer, std::size_t count) const {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        // pread may deliver less than asked, hence the loop. It leaves the descriptor's own
        // position alone, so reads do not disturb one another.
        ssize_t got = ::pread(descriptor(handle_), bytes, count, off_t(offset));
        if (got < 0) {
            // A signal came before any byte was read; nothing has been counted, so the same call
            // is repeated.
            if (errno == EINTR) continue;
            return system_error(path_, "cannot read");
        }
        if (got == 0) {
            // The offset is that of the first missing byte: asking for 100 bytes at 50 in a file
            // of 80 fails with offset 80, the first 30 bytes already in the buffer.
            error failure{error::kind::end_of_file, "unexpected end of file", offset, path_};
            return failure;
        }
        bytes += got;
        count -= std::size_t(got);
        offset += std::uint64_t(got);
    }
    return std::nullopt;
}

status file::platform_write_at(std::uint64_t offset, const void* buffer, std::size_t count) {
    auto* bytes = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        ssize_t put = ::pwrite(descriptor(handle_), bytes, count, off_t(offset));
        if (put < 0) {
            if (errno == EINTR) continue;
            return system_error(path_, "cannot write");
        }
        bytes += put;
        count -= std::size_t(put);
        offset += std::uint64_t(put);
    }
    // The end only grows: after 100 bytes, rewriting 8 at offset 0 leaves it at 100. A write that
    // fails returns before this, so end_ does not count its bytes.
    if (offset > end_) end_ = offset;
    return std::nullopt;
}

status file::platform_append_from(const file& source, std::uint64_t offset, std::uint64_t count) {
#if defined(__linux__)
    // The kernel copies (or shares extents) without a trip through user memory.
    if (::lseek(descriptor(handle_), off_t(end_), SEEK_SET) >= 0) {
        int refusal = 0;
        while (count > 0) {
            // The kernel advances this copy; offset itself moves below by what was really copied.
            off_t from = off_t(offset);
            // Worked out anew each turn, so a call that moves less than asked is followed by one
            // that ends on a block again. From offset 36 with 200000 bytes the pieces are 65500
            // and 134500.
            const std::size_t chunk = std::size_t(next_copy_call(offset, count));
            // With no target offset given, the bytes go to the descriptor's own position. The
            // pwrite calls never move that position, which is why the seek to end_ comes first.
            ssize_t moved = ::copy_file_range(descriptor(source.handle_), &from, descriptor(handle_), nullptr,
                                              chunk, 0);
            if (moved < 0 && errno == EINTR) continue;
            // Kept aside because later calls may change errno.
            if (moved < 0) refusal = errno;
            if (moved <= 0) break;  // unsupported here, or the source ended: the loop below decides
            offset += std::uint64_t(moved);
            count -= std::uint64_t(moved);
            // Counted call by call, so the buffered copy can take over exactly where the kernel
            // stopped.
            end_ += std::uint64_t(moved);
        }
        if (count == 0) return std::nullopt;
        // A full disk would stop the buffered copy too, so it is reported at once. Other refusals,
        // such as a file system that lacks the call, fall through.
        if (refusal == ENOSPC || refusal == EDQUOT || refusal == EFBIG) {
            // system_error reads errno, so the saved code is put back for it.
            errno = refusal;
            return system_error(path_, "cannot write");
        }
    }
#endif
    // Copies whatever is left, which is everything when the seek failed. If the source ended
    // early, its read_at reports end_of_file.
    return copy_in_blocks(*this, source, offset, count);
}

status file::close() {
    if (!is_open()) return std::nullopt;
    int fd = descriptor(handle_);
    // Cleared before closing, so that after a failure the destructor does not close a number the
    // system may have given to another file. A second close simply succeeds.
    handle_ = -1;
    if (::close(fd) != 0) return system_error(path_, "cannot close");
    return std::nullopt;
}

bool file_exists(const std::string& path) {
    struct stat info;
    // lstat looks at the link itself, so a link whose target is gone still counts as existing.
    return ::lstat(path.c_str(), &info) == 0;
}

status remove_file(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return system_error(path, "cannot delete");
    return std::nullopt;
}

status replace_file(const std::string& from, const std::string& to) {
    // An empty file at the destination (a claim's placeholder) is removed first: a rename that
    // replaces a file makes ext4 allocate every delayed block of the new one at once, 60 to 160 ms
    // for a movie of 800 MB, and the empty file holds nothing a crash between the two could lose.
    struct stat there;
    if (::lstat(to.c_str(), &there) == 0 && S_ISREG(there.st_mode) && there.st_size == 0) ::unlink(to.c_str());
    if (::rename(from.c_str(), to.c_str()) != 0) return system_error(to, "cannot replace");
    return std::nullopt;
}

result<std::string> real_path(const std::string& path) {
    if (held_handle(path)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return system_error(path, "cannot resolve");
    std::string real = resolved;
    std::free(resolved);
    return real;
}

std::string not_regular_file(const std::string& path) {
    struct stat info;
    // Follows links, unlike file_exists. A path that cannot be examined answers empty, the same as
    // a regular file.
    if (::stat(path.c_str(), &info) != 0) return "";
    return not_regular(info.st_mode);
}

}  // namespace quicktime
