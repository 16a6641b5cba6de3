/*
 * Carries out library loading and symbol lookup with dlopen and dlsym, under undecorated names.
 */
#include <dlfcn.h>

#include "tests/module_host/module_library.h"

const char* const export_names[7] = {"has_interface", "get_name",          "get_uuid",   "create_interface",
                                     "get_info",      "get_text_encoding", "is_resident"};

void* open_library(const char* path, std::string& error) {
    // RTLD_NOW makes an unresolved function fail here, with a reason, not at its first call.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) error = dlerror();
    return library;
}

const void* library_symbol(void* library, const char* name) {
    return dlsym(library, name);
}
