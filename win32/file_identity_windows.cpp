/*
 * Creates files that must not exist yet, and tells whether two paths lead to the same file by
 * opening each one and comparing what the system reports about it.
 */
#include <windows.h>

#include "win32/file_identity.h"

bool create_new_file(const char* path) {
    // CREATE_NEW makes the existence check and the creation one step, so an existing file gives
    // false and keeps its contents.
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

namespace {

// Volume and file index identify a file whatever path, case or short name reaches it.
bool identify(const char* path, BY_HANDLE_FILE_INFORMATION* information) {
    // Access 0 asks for neither reading nor writing, and FILE_FLAG_BACKUP_SEMANTICS is what lets
    // CreateFileA open a folder too.
    const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL known = GetFileInformationByHandle(file, information);
    CloseHandle(file);
    return known != FALSE;
}

}  // namespace

bool same_file(const char* first, const char* second) {
    BY_HANDLE_FILE_INFORMATION a, b;
    // A path that cannot be opened gives false, even when both paths are the same text.
    if (!identify(first, &a) || !identify(second, &b)) return false;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}
