#pragma once
// Loads the module as a host does and finds its seven entry points by name.
#include <string>

#include "boundary/exports.h"

struct module_exports {
    decltype(&::has_interface) has_interface = nullptr;
    decltype(&::get_name) get_name = nullptr;
    decltype(&::get_uuid) get_uuid = nullptr;
    decltype(&::create_interface) create_interface = nullptr;
    decltype(&::get_info) get_info = nullptr;
    decltype(&::get_text_encoding) get_text_encoding = nullptr;
    decltype(&::is_resident) is_resident = nullptr;
    // The same entry points as addresses, in the order of export_names.
    const void* addresses[7] = {};
};

// The argument words each entry point removes, in the order of export_names.
constexpr int export_words[7] = {2, 4, 4, 5, 3, 2, 3};

// Fills exports; on failure answers false with what went wrong in error. The module stays
// loaded, as a host keeps it.
bool load_module(const char* path, module_exports& exports, std::string& error);
