#pragma once
// The platform's way of loading a library and finding a symbol in it, and the names under
// which a host finds the module's seven entry points there.
#include <string>

// In the order of module_exports.
extern const char* const export_names[7];

// The library, or null with the reason in error.
void* open_library(const char* path, std::string& error);
const void* library_symbol(void* library, const char* name);
