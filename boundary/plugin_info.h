#pragma once
// The record get_info fills: ten 32-bit fields on the host's 32-bit Windows. The host keeps
// the first field. The fields named unknown_ hold values whose meaning to the host is not
// known: the module hands them over as given and nothing here depends on them.
#include <cstddef>
#include <cstdint>

struct plugin_info {
    std::int32_t kept_by_host;    // never written
    std::int32_t unknown_number;  // 430196
    std::int32_t major_version;   // 2, the major version of the module's version resource
    std::int32_t unknown_zero_1;
    std::int32_t unknown_zero_2;
    std::int32_t unknown_zero_3;
    const char* base_name;       // of the module's file, "Gyrolume10"
    const char* unknown_text_1;  // "NORVANE"
    const char* unknown_text_2;  // "NORVANE"
    const char* description;
};
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(plugin_info) == 40 && offsetof(plugin_info, base_name) == 24 &&
                  offsetof(plugin_info, description) == 36,
              "plugin_info is ten 32-bit fields");
#endif
