#pragma once
// The record get_info fills: ten 32-bit fields on the host's 32-bit Windows. The host keeps
// the first field; what it makes of the others is its own affair.
#include <cstddef>
#include <cstdint>

struct plugin_info {
    std::int32_t first_field;
    std::int32_t number_1;
    std::int32_t number_2;
    std::int32_t number_3;
    std::int32_t number_4;
    std::int32_t number_5;
    const char* base_name;
    const char* text_2;
    const char* text_3;
    const char* description;
};
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(plugin_info) == 40 && offsetof(plugin_info, base_name) == 24 &&
                  offsetof(plugin_info, description) == 36,
              "plugin_info is ten 32-bit fields");
#endif
