/*
 * Carries out library loading and symbol lookup with LoadLibraryA and GetProcAddress, under
 * decorated stdcall names.
 */
#include <windows.h>

#include "tests/module_host/module_library.h"

// Each stdcall entry point under the name a Windows compiler gives it.
const char* const export_names[7] = {"_has_interface@8", "_get_name@16",         "_get_uuid@16",   "_create_interface@20",
                                     "_get_info@12",     "_get_text_encoding@8", "_is_resident@12"};

void* open_library(const char* path, std::string& error) {
    HMODULE library = LoadLibraryA(path);
    if (library == nullptr) error = "LoadLibraryA failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(library);
}

const void* library_symbol(void* library, const char* name) {
    return reinterpret_cast<const void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
