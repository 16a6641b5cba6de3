// GetTempPathA and DeleteFileA on POSIX file systems.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/stand_in_control.h"

namespace {
std::atomic<bool> temp_path_fails{false};
}

namespace win32_stand_in {
void set_temp_path_failure(bool fail) { temp_path_fails = fail; }
}  // namespace win32_stand_in

// As Windows does: the length without the NUL when the folder fits, else the size needed
// with the NUL, leaving the buffer alone; 0 on failure.
DWORD WINAPI GetTempPathA(DWORD buffer_length, LPSTR buffer) {
    if (temp_path_fails) return 0;
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder && *folder ? folder : "/tmp";
    if (path.back() != '/') path += '/';
    if (!buffer || path.size() + 1 > buffer_length) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

BOOL WINAPI DeleteFileA(LPCSTR path) { return path && unlink(path) == 0 ? TRUE : FALSE; }
