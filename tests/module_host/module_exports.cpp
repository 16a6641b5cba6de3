/*
 * Opens a library, looks up each name in export_names and turns the raw addresses into the typed
 * pointers callers use.
 */
#include "tests/module_host/module_exports.h"

#include <type_traits>

#include "tests/module_host/module_library.h"

bool load_module(const char* path, module_exports& exports, std::string& error) {
    void* library = open_library(path, error);
    if (library == nullptr) return false;
    bool found = true;
    // The loop goes on after a miss, so error names each absent entry point and not just the
    // first.
    for (int i = 0; i < 7; ++i) {
        exports.addresses[i] = library_symbol(library, export_names[i]);
        if (exports.addresses[i] == nullptr) {
            error += std::string("no entry point ") + export_names[i] + "; ";
            found = false;
        }
    }
    if (!found) return false;
    // The cast takes its type from the field, so a wrong index would still compile; each index
    // must follow export_names.
    const auto as = [&](int i, auto& function) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(const_cast<void*>(exports.addresses[i]));
    };
    as(0, exports.has_interface);
    as(1, exports.get_name);
    as(2, exports.get_uuid);
    as(3, exports.create_interface);
    as(4, exports.get_info);
    as(5, exports.get_text_encoding);
    as(6, exports.is_resident);
    return true;
}
