// Files on Windows: 64-bit offsets through OVERLAPPED, MoveFileEx for replacing.
#include <windows.h>


#include "quicktime/file.h"

namespace quicktime {

namespace {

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

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED place = {};
    place.Offset = DWORD(offset);
    place.OffsetHigh = DWORD(offset >> 32);
    return place;
}

bool identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
}

}  // namespace

void file::close_handle(std::intptr_t handle) noexcept { CloseHandle(native(handle)); }

result<file> file::platform_open_for_reading(const std::string& path) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return system_error(path, "cannot open");
    file opened;
    opened.handle_ = reinterpret_cast<std::intptr_t>(handle);
    opened.path_ = path;
    return opened;
}

result<file> file::platform_create(const std::string& path, bool exclusive) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, exclusive ? CREATE_NEW : CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return system_error(path, "cannot create");
    file created;
    created.handle_ = reinterpret_cast<std::intptr_t>(handle);
    created.path_ = path;
    return created;
}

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
        DWORD want = count > 0x40000000u ? 0x40000000u : DWORD(count), got = 0;
        if (!ReadFile(native(handle_), bytes, want, &got, &place)) {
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
        bytes += put;
        count -= put;
        offset += put;
    }
    if (offset > end_) end_ = offset;
    return std::nullopt;
}

status file::platform_append_from(const file& source, std::uint64_t offset, std::uint64_t count) {
    return copy_in_blocks(*this, source, offset, count);
}

status file::close() {
    if (!is_open()) return std::nullopt;
    HANDLE handle = native(handle_);
    handle_ = -1;
    if (!CloseHandle(handle)) return system_error(path_, "cannot close");
    return std::nullopt;
}

bool file_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool same_file(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION a, b;
    if (!identity(first, a) || !identity(second, b)) return false;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

status remove_file(const std::string& path) {
    if (!DeleteFileA(path.c_str())) return system_error(path, "cannot delete");
    return std::nullopt;
}

status replace_file(const std::string& from, const std::string& to) {
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return system_error(to, "cannot replace");
    return std::nullopt;
}

bool is_path_separator(char letter) { return letter == '\\' || letter == '/'; }

}  // namespace quicktime
