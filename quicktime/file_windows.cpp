// Files on Windows: 64-bit offsets through OVERLAPPED, MoveFileEx for replacing, and paths
// in the system code page reaching the wide calls, so that a file beside one of 259 bytes
// (the flatten's ".partial") is not refused for passing MAX_PATH as the ANSI calls would.
#include <windows.h>

#include <string>

#include "quicktime/file.h"
#include "quicktime/held_files.h"

namespace quicktime {

namespace {

// Reads the thread's last error, so call it straight after the call that failed, before a
// CloseHandle or other system call can change that value.
error system_error(const std::string& path, const char* doing) {
    DWORD code = GetLastError();
    error failure;
    failure.what = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? error::kind::not_found
                   : code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL  ? error::kind::no_space
                                                                                : error::kind::io;
    failure.reason = std::string(doing) + ": system error " + std::to_string(unsigned(code));
    failure.path = path;
    return failure;
}

// The path for the wide calls: a full path of MAX_PATH or more gets the "\\?\" prefix that
// lifts the limit.
std::wstring system_path(const std::string& path) {
    // The -1 makes the count include the terminating null, which pop_back removes below. An empty
    // path therefore gives 1, and only a failed conversion gives 0.
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    wide.pop_back();
    // MAX_PATH counts the terminating null, so 259 characters still fit without the prefix. A path
    // that already has it is left alone.
    if (wide.size() < MAX_PATH || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    // The prefix turns off the system's handling of relative parts, ".." and forward slashes, so
    // the path must be made full first. This call answers a size that includes the null, the
    // second a length without it; a second answer as large as the buffer means the path did not
    // fit.
    const DWORD full_length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (full_length == 0) return wide;
    std::wstring full(full_length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), full_length, full.data(), nullptr);
    if (written == 0 || written >= full_length) return wide;
    full.resize(written);
    // A network path has its own form: \\server\share becomes \\?\UNC\server\share, with the first
    // two backslashes dropped.
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Splits the offset into two 32-bit halves: 5 GiB, 0x140000000, becomes Offset 0x40000000 and
// OffsetHigh 1. The handles here are opened without the overlapped flag, so calls given this still
// wait until they are done.
OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED place = {};
    place.Offset = DWORD(offset);
    place.OffsetHigh = DWORD(offset >> 32);
    return place;
}

// Refuses a pipe, console or other device opened by name, closing it.
status check_disk_file(HANDLE handle, const std::string& path) {
    // A folder does not get this far: CreateFileW fails on one unless it is given the
    // backup-semantics flag.
    if (GetFileType(handle) == FILE_TYPE_DISK) return std::nullopt;
    CloseHandle(handle);
    return error{error::kind::io, "is a pipe or a device, not a regular file", 0, path};
}

}  // namespace

void file::close_handle(std::intptr_t handle) noexcept { CloseHandle(native(handle)); }

result<file> file::platform_open_for_reading(const std::string& path) {
    // The file checked, never what the path names now.
    if (const auto held = held_handle(path)) {
        HANDLE copy = nullptr;
        // The new file gets a handle of its own, so closing it leaves the held one open.
        // Duplicates share one file position, which does no harm here because each read gives its
        // own offset.
        if (!DuplicateHandle(GetCurrentProcess(), native(*held), GetCurrentProcess(), &copy, 0, FALSE,
                             DUPLICATE_SAME_ACCESS))
            return system_error(path, "cannot open");
        return file(reinterpret_cast<std::intptr_t>(copy), path);
    }
    // Sharing for reading only: while this handle is open, others may read the file but cannot
    // open it to write or delete it.
    HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return system_error(path, "cannot open");
    if (status refused = check_disk_file(handle, path)) return *refused;
    return file(reinterpret_cast<std::intptr_t>(handle), path);
}

result<file> file::platform_create(const std::string& path, bool exclusive) {
    // No sharing at all, so nobody else can open the file until this handle is closed.
    HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, 0, nullptr, exclusive ? CREATE_NEW : CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return system_error(path, "cannot create");
    if (status refused = check_disk_file(handle, path)) return *refused;
    return file(reinterpret_cast<std::intptr_t>(handle), path);
}

// A handle is a pointer kept as an integer, so only -1, the value of INVALID_HANDLE_VALUE, means
// closed; a test for negative numbers would not be the same.
bool file::is_open() const { return handle_ != -1; }

result<std::uint64_t> file::size() const {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(native(handle_), &length)) return system_error(path_, "cannot read the size");
    return std::uint64_t(length.QuadPart);
}

status file::platform_read_at(std::uint64_t offset, void* buffer, std::size_t count) const {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        OVERLAPPED place = at(offset);
        // ReadFile counts in 32 bits, so a larger request goes in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        DWORD want = count > 0x40000000u ? 0x40000000u : DWORD(count), got = 0;
        if (!ReadFile(native(handle_), bytes, want, &got, &place)) {
            // A read that starts at the end of the file fails with this code when it is given an
            // offset. Treating it as 0 bytes joins it to the end-of-file answer below, whose
            // offset is where the data ran out and not where the read began.
            if (GetLastError() == ERROR_HANDLE_EOF) got = 0;
            else return system_error(path_, "cannot read");
        }
        if (got == 0) return error{error::kind::end_of_file, "unexpected end of file", offset, path_};
        bytes += got;
        count -= got;
        offset += got;
    }
    return std::nullopt;
}

status file::platform_write_at(std::uint64_t offset, const void* buffer, std::size_t count) {
    auto* bytes = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        OVERLAPPED place = at(offset);
        DWORD want = count > 0x40000000u ? 0x40000000u : DWORD(count), put = 0;
        if (!WriteFile(native(handle_), bytes, want, &put, &place)) return system_error(path_, "cannot write");
        // Advances by what was really written, so a short write is continued from where it
        // stopped.
        bytes += put;
        count -= put;
        offset += put;
    }
    // Only ever moves forward: with end_ at 1000, rewriting 4 bytes at 100 leaves the next append
    // at 1000. A failed write returns before this and leaves end_ as it was.
    if (offset > end_) end_ = offset;
    return std::nullopt;
}

status file::platform_append_from(const file& source, std::uint64_t offset, std::uint64_t count) {
    return copy_in_blocks(*this, source, offset, count);
}

status file::close() {
    if (!is_open()) return std::nullopt;
    HANDLE handle = native(handle_);
    // Cleared before the close, so that the destructor does not close the handle again even when
    // CloseHandle fails. A second close() then succeeds without doing anything.
    handle_ = -1;
    if (!CloseHandle(handle)) return system_error(path_, "cannot close");
    return std::nullopt;
}

// True for folders too, and for a link whose target is gone, since the attributes are those of the
// link itself.
bool file_exists(const std::string& path) { return GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

status remove_file(const std::string& path) {
    if (!DeleteFileW(system_path(path).c_str())) return system_error(path, "cannot delete");
    return std::nullopt;
}

status replace_file(const std::string& from, const std::string& to) {
    // Write-through makes the call return only once the move is on disk. Moving to another volume
    // fails, because copying is not allowed by these flags.
    if (!MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return system_error(to, "cannot replace");
    return std::nullopt;
}

result<std::string> real_path(const std::string& path) {
    // A held path is answered as given, without asking the system what it names now.
    if (held_handle(path)) return path;
    // The path of the file opened, as the system resolves it: links and junctions followed.
    HANDLE handle = CreateFileW(system_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return system_error(path, "cannot resolve");
    // The size includes the terminating null, while the second call answers the length without it,
    // so written must come out smaller than length.
    const DWORD length = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    std::wstring full(length, L'\0');
    const DWORD written = length ? GetFinalPathNameByHandleW(handle, full.data(), length, FILE_NAME_NORMALIZED) : 0;
    // Made before CloseHandle, which could change the last error, and simply dropped when the path
    // was found.
    const error failure = system_error(path, "cannot resolve");
    CloseHandle(handle);
    if (written == 0 || written >= length) return failure;
    full.resize(written);
    // The UNC form is tested first because it also begins with the shorter prefix.
    // \\?\UNC\server\share becomes \\server\share, and \\?\C:\a becomes C:\a.
    if (full.rfind(L"\\\\?\\UNC\\", 0) == 0) full = L"\\\\" + full.substr(8);
    else if (full.rfind(L"\\\\?\\", 0) == 0) full = full.substr(4);
    // The length is passed explicitly, so no terminating null is counted and none has to be
    // removed afterwards.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, full.c_str(), int(full.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(std::size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, full.c_str(), int(full.size()), narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

std::string not_regular_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
    // A missing path gives the same empty answer as a regular file, so the caller cannot tell the
    // two apart from this.
    if (attributes == INVALID_FILE_ATTRIBUTES) return "";
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? "is a folder" : "";
}

}  // namespace quicktime
